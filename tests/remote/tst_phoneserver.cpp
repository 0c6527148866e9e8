#include "platform/Clock.h"
#include "remote/PairedPhones.h"
#include "remote/Pairing.h"
#include "remote/PhoneServer.h"
#include "remote/PhoneSocket.h"
#include "support/FileBytes.h"

#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>

using namespace mirello;
using namespace Qt::StringLiterals;

namespace {

constexpr qint64 Second = 1'000'000'000;

// The wall clock and the steady one, each stepped by hand.
struct RoomClock final : Clock
{
    qint64 nanosecondsSinceEpoch() const override { return now; }
    qint64 steadyNanoseconds() const override { return steady; }
    qint64 now = QDateTime(QDate(2026, 12, 7), QTime(9, 0)).toMSecsSinceEpoch() * 1'000'000;
    qint64 steady = 1000 * Second;
};

struct Response
{
    int status = 0; // 0: closed without an answer
    QByteArray head;
    QJsonObject body;
};

// A teacher's computer with the server on loopback, and what the window was asked to do.
struct Classroom
{
    Classroom()
        : server(phones, pairing, clock, [this](const RemoteCommand& command) {
            done.append(command);
            return command.feature == Feature::Undo ? u"没有可撤销的记录"_s : QString();
        })
    {
        server.listen(QHostAddress::LocalHost, 0);
    }

    QByteArray host() const { return "127.0.0.1:" + QByteArray::number(server.pageUrl().port()); }

    // Connected from `from`, one of the loopback addresses.
    std::unique_ptr<QTcpSocket> open(const char* from = "127.0.0.1")
    {
        auto socket = std::make_unique<QTcpSocket>();
        socket->bind(QHostAddress(QString::fromLatin1(from)));
        socket->connectToHost(QHostAddress::LocalHost, quint16(server.pageUrl().port()));
        socket->waitForConnected(2000);
        return socket;
    }

    Response send(const QByteArray& bytes, const char* from = "127.0.0.1")
    {
        const auto socket = open(from);
        socket->write(bytes);
        QByteArray answer;
        (void)QTest::qWaitFor(
            [&] {
                answer += socket->readAll();
                return socket->state() == QAbstractSocket::UnconnectedState;
            },
            5000);
        answer += socket->readAll();
        const qsizetype end = answer.indexOf("\r\n\r\n");
        if (end < 0)
            return {};
        return {answer.mid(9, 3).toInt(), answer.left(end),
                QJsonDocument::fromJson(answer.mid(end + 4)).object()};
    }

    Response get(const QByteArray& path, const QByteArray& headers = {})
    {
        return send("GET " + path + " HTTP/1.1\r\nHost: " + host() + "\r\n" + headers + "\r\n");
    }

    Response pair(const QString& code, const char* from = "127.0.0.1")
    {
        const QByteArray body = QJsonDocument(QJsonObject{{u"code"_s, code}}).toJson();
        return send("POST /pair HTTP/1.1\r\nHost: " + host() +
                        "\r\nContent-Type: application/json\r\nContent-Length: " +
                        QByteArray::number(body.size()) + "\r\n\r\n" + body,
                    from);
    }

    // A phone let in by the teacher: its token.
    QByteArray pairedToken()
    {
        const QString request = pair(pairing.code()).body[u"request"_s].toString();
        server.answerPairing(request, true);
        return get("/pair/" + request.toLatin1()).body[u"token"_s].toString().toLatin1();
    }

    std::unique_ptr<QWebSocket> connectPhone(const QByteArray& token)
    {
        auto phone = std::make_unique<QWebSocket>(u"http://"_s + QString::fromLatin1(host()));
        QObject::connect(phone.get(), &QWebSocket::textMessageReceived,
                         [this](const QString& text) { received.append(text); });
        phone->open(QUrl(u"ws://"_s + QString::fromLatin1(host()) + u"/ws?token="_s +
                         QString::fromLatin1(token)));
        (void)QTest::qWaitFor([&] { return phone->state() == QAbstractSocket::ConnectedState; },
                              5000);
        return phone;
    }

    RoomClock clock;
    PairedPhones phones{clock, PairedPhones::randomKey()};
    Pairing pairing{clock};
    QList<RemoteCommand> done;
    QStringList received;
    PhoneServer server;
};

QByteArray action(const QString& id, const QString& name, const QString& arg = {})
{
    return QJsonDocument(QJsonObject{{u"id"_s, id}, {u"do"_s, name}, {u"arg"_s, arg}}).toJson();
}

const QByteArray Upgrade = "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: "
                           "dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n";

} // namespace

class TestPhoneServer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void requests_data();
    void requests();
    void connectionsAreLimitedPerAddress();
    void pairingGuards_data();
    void pairingGuards();
    void pairingAsksTheTeacherOnePhoneAtATime();
    void keptPhones_data();
    void keptPhones();
    void actionsAreCarriedOutOnce();
    void phonesNoLongerPairedAreClosed_data();
    void phonesNoLongerPairedAreClosed();
    void phonesReconnectAndSilentOnesAreDropped();
    void abusiveSocketsAreClosed_data();
    void abusiveSocketsAreClosed();
};

// What anyone on the school's network may send: the page is served with its policy,
// anything else refused with its status at once, and never with CORS.
void TestPhoneServer::requests_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");
    const QByteArray host = "Host: {host}\r\n";
    for (const QByteArray path : {"/", "/app.js", "/app.css"})
        QTest::newRow(path.constData()) << "GET " + path + " HTTP/1.1\r\n" + host + "\r\n" << 200;
    QTest::newRow("TLS hello") << QByteArray("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11)
                               << 400;
    QTest::newRow("other method") << "PUT / HTTP/1.1\r\n" + host + "\r\n" << 400;
    QTest::newRow("absolute form") << "GET http://x/ HTTP/1.1\r\n" + host + "\r\n" << 400;
    QTest::newRow("old protocol") << "GET / HTTP/0.9\r\n" + host + "\r\n" << 400;
    QTest::newRow("a lone line feed") << "GET / HTTP/1.1\n" + host + "\r\n" << 400;
    QTest::newRow("only line feeds") << QByteArray("GET / HTTP/1.1\nHost: {host}\n\n") << 400;
    QTest::newRow("folded header") << "GET / HTTP/1.1\r\n" + host + " x\r\n\r\n" << 400;
    QTest::newRow("bytes beyond ASCII") << "GET / HTTP/1.1\r\n" + host + "X: \xe4\xbd\xa0\r\n\r\n"
                                        << 400;
    QTest::newRow("huge header") << "GET / HTTP/1.1\r\n" + host + "X: " + QByteArray(9000, 'a')
                                 << 431;
    QTest::newRow("huge body") << "POST /pair HTTP/1.1\r\n" + host + "Content-Length: 5000\r\n\r\n"
                               << 413;
    QTest::newRow("chunked body") << "POST /pair HTTP/1.1\r\n" + host +
                                         "Transfer-Encoding: chunked\r\n\r\n"
                                  << 501;
    QTest::newRow("two lengths") << "POST /pair HTTP/1.1\r\n" + host +
                                        "Content-Length: 1\r\nContent-Length: 2\r\n\r\n"
                                 << 400;
    QTest::newRow("length not a number")
        << "POST /pair HTTP/1.1\r\n" + host + "Content-Length: -1\r\n\r\n"
        << 400;
    QTest::newRow("another host (rebinding)")
        << QByteArray("GET / HTTP/1.1\r\nHost: evil.example:80\r\n\r\n") << 403;
    QTest::newRow("no host") << QByteArray("GET / HTTP/1.1\r\n\r\n") << 403;
    QTest::newRow("another site's page") << "POST /pair HTTP/1.1\r\n" + host +
                                                "Origin: http://evil.example\r\nContent-Type: "
                                                "application/json\r\nContent-Length: 2\r\n\r\n{}"
                                         << 403;
    QTest::newRow("pairing as a form")
        << "POST /pair HTTP/1.1\r\n" + host +
               "Content-Type: text/plain\r\nContent-Length: 2\r\n\r\n{}"
        << 415;
    QTest::newRow("climbing out") << "GET /../etc/passwd HTTP/1.1\r\n" + host + "\r\n" << 400;
    QTest::newRow("unknown page") << "GET /.mirello/settings.ini HTTP/1.1\r\n" + host + "\r\n"
                                  << 404;
    QTest::newRow("session without token") << "GET /session HTTP/1.1\r\n" + host + "\r\n" << 401;
    QTest::newRow("session with a made-up token")
        << "GET /session HTTP/1.1\r\n" + host +
               "Authorization: Bearer AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\r\n\r\n"
        << 401;
    QTest::newRow("unknown pairing request")
        << "GET /pair/0123456789abcdef HTTP/1.1\r\n" + host + "\r\n"
        << 404;
    QTest::newRow("WebSocket without token") << "GET /ws HTTP/1.1\r\n" + host + Upgrade + "\r\n"
                                             << 401;
    QTest::newRow("WebSocket of another version")
        << "GET /ws?token={token} HTTP/1.1\r\n" + host +
               QByteArray(Upgrade).replace("Version: 13", "Version: 8") + "\r\n"
        << 400;
}

void TestPhoneServer::requests()
{
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    Classroom room;
    if (request.contains("{token}"))
        request.replace("{token}", room.pairedToken());
    const Response response = room.send(request.replace("{host}", room.host()));
    QCOMPARE(response.status, status);
    QCOMPARE(
        response.head.contains("Content-Security-Policy: default-src 'none'; script-src 'self'"),
        status == 200);
    QVERIFY(!response.head.contains("Access-Control"));
    QVERIFY(room.done.isEmpty());
}

// Idle connections from one device leave room for the others, and it is told why.
void TestPhoneServer::connectionsAreLimitedPerAddress()
{
    Classroom room;
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < PhoneServer::MostConnectionsPerAddress; ++i)
        idle.push_back(room.open());
    QTest::qWait(100);
    const Response refused = room.get("/");
    QCOMPARE(refused.status, 429);
    QVERIFY(!refused.body[u"error"_s].toString().isEmpty());
    QCOMPARE(room.send("GET / HTTP/1.1\r\nHost: " + room.host() + "\r\n\r\n", "127.0.0.2").status,
             200);
}

// Steps on the pairing as phones at several addresses try codes: "<who><code><outcome>",
// repeated "*n" times. who: s a student, t the teacher, x a new address each time;
// code: + the one on the board, f the first one of the row, - a wrong one;
// outcome: A asked, W wrong, P paused, B another phone is waiting. Also: waitN (steady
// seconds), wallN (the wall clock set by N seconds), poll, accept and refuse (the last
// request asked).
void TestPhoneServer::pairingGuards_data()
{
    QTest::addColumn<QString>("steps");
    QTest::newRow("a student's guesses pause that student only") << u"s-W*4 s-P s+P t+A"_s;
    QTest::newRow("the pause doubles") << u"s-W*4 s-P wait31 s-W*4 s-P wait31 s+P wait30 s+A"_s;
    QTest::newRow("many addresses pause everyone, briefly") << u"x-W*19 x-P t+P wait31 t+A"_s;
    QTest::newRow("one phone waits at a time; a refusal spends no code")
        << u"s+A t+B refuse tfA accept xfW x+A"_s;
    QTest::newRow("asking while another waits forgives no wrong try") << u"s-W*4 t+A s+B s-P"_s;
    QTest::newRow("a refused phone waits before asking again") << u"s+A refuse s+P wait61 s+A"_s;
    QTest::newRow("a phone that stops asking frees its turn") << u"s+A wait16 t+A"_s;
    QTest::newRow("a phone that keeps asking keeps it") << u"s+A wait10 poll wait10 t+B"_s;
    QTest::newRow("setting the clock neither ends a pause nor lengthens it")
        << u"s-W*4 s-P wall3600 s+P wall-7200 wait31 s+A"_s;
}

void TestPhoneServer::pairingGuards()
{
    QFETCH(QString, steps);
    RoomClock clock;
    Pairing pairing(clock);
    const QString first = pairing.code();
    QString request;
    int fresh = 0;
    for (const QString& step : steps.split(u' ')) {
        if (step.startsWith(u"wait"_s) || step.startsWith(u"wall"_s)) {
            (step.startsWith(u"wait"_s) ? clock.steady : clock.now) += step.mid(4).toInt() * Second;
        } else if (step == u"poll"_s) {
            QCOMPARE(pairing.poll(request).first, Pairing::State::Waiting);
        } else if (step == u"accept"_s || step == u"refuse"_s) {
            pairing.answer(request,
                           step == u"accept"_s ? std::optional(QByteArray("t")) : std::nullopt);
        } else {
            const qsizetype times = step.contains(u'*') ? step.section(u'*', 1).toInt() : 1;
            for (qsizetype i = 0; i < times; ++i) {
                const QString address = step[0] == u's'   ? u"10.0.0.5"_s
                                        : step[0] == u't' ? u"10.0.0.9"_s
                                                          : u"10.1.0."_s + QString::number(++fresh);
                const QString tried = step[1] == u'+'   ? pairing.code()
                                      : step[1] == u'f' ? first
                                                        : u"x"_s;
                const Pairing::Outcome outcome = pairing.tryCode(tried, address, u"手机"_s);
                const int expected = QStringView(u"AWPB").indexOf(step[2]);
                QVERIFY2(int(outcome.index()) == expected, qPrintable(step));
                if (const auto* asked = std::get_if<Pairing::Asked>(&outcome)) {
                    request = asked->request;
                    QVERIFY(QRegularExpression(u"^\\d\\d$"_s).match(asked->check).hasMatch());
                }
            }
        }
    }
}

// Through the server: the student first, the teacher told to wait, each phone and its
// question showing the same two digits.
void TestPhoneServer::pairingAsksTheTeacherOnePhoneAtATime()
{
    Classroom room;
    QSignalSpy asked(&room.server, &PhoneServer::pairingAsked);
    const QString code = room.pairing.code();
    const Response student = room.pair(code, "127.0.0.2");
    QCOMPARE(student.status, 202);
    const Response busy = room.pair(code);
    QCOMPARE(busy.status, 429);
    QVERIFY(busy.body[u"error"_s].toString().contains(u"另一部手机"_s));
    QCOMPARE(asked.size(), 1);
    QVERIFY(asked[0][1].toString().startsWith(u"127.0.0.2"_s));
    QCOMPARE(asked[0][2].toString(), student.body[u"check"_s].toString());
    const QString refused = student.body[u"request"_s].toString();
    room.server.answerPairing(refused, false);
    QCOMPARE(room.get("/pair/" + refused.toLatin1()).body[u"status"_s].toString(), u"refused"_s);
    QVERIFY(room.pair(code, "127.0.0.2").body[u"retryAfter"_s].toInt() > 0);
    QCOMPARE(room.pair(u"x"_s).status, 403);

    const Response teacher = room.pair(code);
    QCOMPARE(teacher.status, 202);
    QCOMPARE(asked.last()[2].toString(), teacher.body[u"check"_s].toString());
    const QByteArray poll = "/pair/" + teacher.body[u"request"_s].toString().toLatin1();
    QCOMPARE(room.get(poll).body[u"status"_s].toString(), u"waiting"_s);
    room.server.answerPairing(teacher.body[u"request"_s].toString(), true);
    const QByteArray token = room.get(poll).body[u"token"_s].toString().toLatin1();
    QVERIFY(token.size() >= 43);          // 256 bits
    QCOMPARE(room.get(poll).status, 404); // the token went out once
    QVERIFY(room.pairing.code() != code); // a code lets one phone in
    QCOMPARE(room.get("/session", "Authorization: Bearer " + token + "\r\n").status, 200);
}

// The paired phones as the settings in the roll folder keep them, read back on this
// computer: only entries it signed itself, for today, let their phones in.
void TestPhoneServer::keptPhones_data()
{
    QTest::addColumn<QString>("kept");
    QTest::addColumn<bool>("admitted");
    QTest::newRow("kept here") << u"here"_s << true;
    QTest::newRow("kept on another computer") << u"elsewhere"_s << false;
    QTest::newRow("paired a year ahead of this clock") << u"ahead"_s << false;
    QTest::newRow("altered") << u"altered"_s << false;
    QTest::newRow("unsigned, as an earlier version kept it") << u"unsigned"_s << false;
    QTest::newRow("its key damaged") << u"damaged key"_s << false;
    QTest::newRow("not JSON") << u"garbage"_s << false;
}

void TestPhoneServer::keptPhones()
{
    QFETCH(QString, kept);
    QFETCH(bool, admitted);
    QTemporaryDir config;
    const QString folder = config.filePath(u"mirello"_s);
    RoomClock clock, ahead;
    ahead.now += 365LL * 24 * 3600 * Second;
    PairedPhones writer(kept == u"ahead"_s ? ahead : clock,
                        kept == u"elsewhere"_s ? PairedPhones::randomKey()
                                               : PairedPhones::keyIn(folder).value());
    const QByteArray token = writer.pair(u"10.0.0.9 · Android 上的 Chrome"_s);
    QByteArray bytes = writer.toBytes();
    QVERIFY(!bytes.contains(token));
    const QString keyFile = folder + u"/phone-key"_s;
#ifndef Q_OS_WIN // the user's own folder is private there, whatever these bits say
    QCOMPARE(QFile::permissions(keyFile) &
                 ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
             QFile::Permissions());
#endif
    if (kept == u"altered"_s)
        bytes.replace("Android", "iOS");
    else if (kept == u"unsigned"_s)
        bytes.replace("\"signature\"", "\"signed\"");
    else if (kept == u"garbage"_s)
        bytes = "\xff{";
    else if (kept == u"damaged key"_s)
        QVERIFY(recordingtest::writeBytes(keyFile, "0123"));
    PairedPhones reader(clock, PairedPhones::keyIn(folder).value());
    reader.takeBytes(bytes);
    QCOMPARE(bool(reader.admit(token)), admitted);
    QCOMPARE(reader.phones().size(), admitted ? 1 : 0);
    QCOMPARE(PairedPhones::keyIn(folder).value(), PairedPhones::keyIn(folder).value());
    clock.now = QDateTime(QDate(2026, 12, 7), QTime(23, 59)).toMSecsSinceEpoch() * 1'000'000;
    QCOMPARE(bool(reader.admit(token)), admitted);
    clock.now = QDateTime(QDate(2026, 12, 8), QTime(0, 0)).toMSecsSinceEpoch() * 1'000'000;
    QVERIFY(!reader.admit(token)); // every token ends at midnight
}

void TestPhoneServer::actionsAreCarriedOutOnce()
{
    Classroom room;
    const auto phone = room.connectPhone(room.pairedToken());
    QTRY_COMPARE(room.received.size(), 1); // the lesson as it is
    QTest::qWait(6000); // past the time a request is given: a phone stays for the lesson
    QCOMPARE(phone->state(), QAbstractSocket::ConnectedState);
    room.server.publish({{u"name"_s, u"张三"_s}});
    QTRY_VERIFY(room.received.last().contains(u"张三"_s));
    const QString id = u"0123456789abcdef0123456789abcdef"_s;
    for (int retry = 0; retry < 3; ++retry)
        phone->sendTextMessage(QString::fromUtf8(action(id, u"grade"_s, u"2"_s)));
    phone->sendTextMessage(QString::fromUtf8(action(id + u'0', u"undo"_s)));
    QTRY_COMPARE(room.received.size(), 6);
    QCOMPARE(room.done.size(), 2);
    QCOMPARE(room.done[0].feature, Feature::ChooseGood);
    QCOMPARE(room.done[1].feature, Feature::Undo);
    QCOMPARE(room.received[2], room.received[4]); // a retry gets the same answer
    QVERIFY(room.received[5].contains(u"没有可撤销的记录"_s));
}

// A phone that is no longer paired hears nothing more, though it sends nothing.
void TestPhoneServer::phonesNoLongerPairedAreClosed_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("revoked") << u"revoked"_s;
    QTest::newRow("pushed out by a ninth phone") << u"pushed out"_s;
    QTest::newRow("expired at midnight") << u"expired"_s;
}

void TestPhoneServer::phonesNoLongerPairedAreClosed()
{
    QFETCH(QString, how);
    Classroom room;
    const auto phone = room.connectPhone(room.pairedToken());
    QTRY_COMPARE(room.received.size(), 1);
    if (how == u"revoked"_s)
        room.server.revoke(room.phones.phones().first().tokenHash);
    for (int i = 0; how == u"pushed out"_s && i < PairedPhones::MostPhones; ++i)
        QVERIFY(!room.pairedToken().isEmpty());
    if (how == u"expired"_s)
        room.clock.now = QDateTime(QDate(2026, 12, 8), QTime(0, 0)).toMSecsSinceEpoch() * 1'000'000;
    room.server.publish({{u"name"_s, u"张三"_s}});
    QTRY_COMPARE(phone->state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(room.received.size(), 1);
}

// A phone back from sleep replaces its half-open sockets; one that no longer answers
// the pings is dropped, and the handshake's answer carries no CORS.
void TestPhoneServer::phonesReconnectAndSilentOnesAreDropped()
{
    Classroom room;
    const QByteArray token = room.pairedToken();
    std::vector<std::unique_ptr<QWebSocket>> sockets;
    for (int i = 0; i <= PhoneServer::MostPhoneSockets; ++i)
        sockets.push_back(room.connectPhone(token));
    QTRY_VERIFY(std::all_of(sockets.begin(), sockets.end() - 1, [](const auto& socket) {
        return socket->state() == QAbstractSocket::UnconnectedState;
    }));
    QCOMPARE(sockets.back()->state(), QAbstractSocket::ConnectedState);

    const auto silent = room.open();
    silent->write("GET /ws?token=" + room.pairedToken() + " HTTP/1.1\r\nHost: " + room.host() +
                  "\r\n" + Upgrade + "\r\n");
    QByteArray head;
    QTRY_VERIFY((head += silent->readAll()).contains("\r\n\r\n"));
    QVERIFY(head.startsWith("HTTP/1.1 101 "));
    QVERIFY(head.contains("Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n"));
    QVERIFY(!head.contains("Access-Control"));
    int heard = 0; // frames from the phones still open: the pongs of the answering one
    for (PhoneSocket* socket : room.server.findChildren<PhoneSocket*>())
        QObject::connect(socket, &PhoneSocket::frameReceived, [&heard] { ++heard; });
    for (int ping = 1; ping <= 2; ++ping) {
        room.clock.steady += 30 * Second;
        room.server.checkPhones();
        QTRY_COMPARE(heard, ping);
    }
    QTRY_COMPARE(silent->state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(sockets.back()->state(), QAbstractSocket::ConnectedState);
}

void TestPhoneServer::abusiveSocketsAreClosed_data()
{
    QTest::addColumn<QByteArrayList>("messages");
    QTest::newRow("not JSON") << QByteArrayList{"{{{"};
    QTest::newRow("no id") << QByteArrayList{"{\"do\":\"undo\"}"};
    QTest::newRow("too large") << QByteArrayList{action(QString(2000, u'a'), u"undo"_s)};
    QByteArrayList flood;
    for (int i = 0; i <= PhoneServer::MostMessagesPerSecond; ++i)
        flood.append(action(u"0123456789abcdef"_s + QString::number(i), u"start-pause"_s));
    QTest::newRow("flood") << flood;
    QByteArrayList pings;
    for (int i = 0; i <= PhoneServer::MostMessagesPerSecond; ++i)
        pings.append("ping");
    QTest::newRow("ping flood") << pings;
    QTest::newRow("binary") << QByteArrayList{"binary"};
}

void TestPhoneServer::abusiveSocketsAreClosed()
{
    QFETCH(QByteArrayList, messages);
    Classroom room;
    const auto phone = room.connectPhone(room.pairedToken());
    for (const QByteArray& message : messages) {
        if (message == "binary")
            phone->sendBinaryMessage(message);
        else if (message == "ping")
            phone->ping();
        else
            phone->sendTextMessage(QString::fromUtf8(message));
    }
    QTRY_COMPARE(phone->state(), QAbstractSocket::UnconnectedState);
    QVERIFY(room.done.size() < PhoneServer::MostMessagesPerSecond + 1);
}

QTEST_MAIN(TestPhoneServer)
#include "tst_phoneserver.moc"
