#include "remote/PairedPhones.h"
#include "remote/Pairing.h"
#include "remote/PhoneServer.h"
#include "support/SteppedClock.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QWebSocket>

using namespace mirello;
using namespace Qt::StringLiterals;

namespace {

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
        : server(phones, pairing, [this](const RemoteCommand& command) {
            done.append(command);
            return command.kind == RemoteCommand::Kind::Undo ? u"没有可撤销的记录"_s : QString();
        })
    {
        server.listen(QHostAddress::LocalHost, 0);
        clock.now = QDateTime(QDate(2026, 12, 7), QTime(9, 0)).toMSecsSinceEpoch() * 1'000'000;
    }

    QByteArray host() const { return "127.0.0.1:" + QByteArray::number(server.pageUrl().port()); }

    Response send(const QByteArray& bytes)
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(server.pageUrl().port()));
        socket.waitForConnected(2000);
        socket.write(bytes);
        QByteArray answer;
        (void)QTest::qWaitFor(
            [&] {
                answer += socket.readAll();
                return socket.state() == QAbstractSocket::UnconnectedState;
            },
            5000);
        answer += socket.readAll();
        const qsizetype end = answer.indexOf("\r\n\r\n");
        if (end < 0)
            return {};
        return {answer.mid(9, 3).toInt(), answer.first(end),
                QJsonDocument::fromJson(answer.sliced(end + 4)).object()};
    }

    Response get(const QByteArray& path, const QByteArray& headers = {})
    {
        return send("GET " + path + " HTTP/1.1\r\nHost: " + host() + "\r\n" + headers + "\r\n");
    }

    Response pair(const QString& code)
    {
        const QByteArray body = QJsonDocument(QJsonObject{{u"code"_s, code}}).toJson();
        return send("POST /pair HTTP/1.1\r\nHost: " + host() +
                    "\r\nContent-Type: application/json\r\nContent-Length: " +
                    QByteArray::number(body.size()) + "\r\n\r\n" + body);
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

    test::SteppedClock clock{0};
    PairedPhones phones{clock};
    Pairing pairing{clock};
    QList<RemoteCommand> done;
    QStringList received;
    PhoneServer server;
};

QByteArray action(const QString& id, const QString& name, const QString& arg = {})
{
    return QJsonDocument(QJsonObject{{u"id"_s, id}, {u"do"_s, name}, {u"arg"_s, arg}}).toJson();
}

} // namespace

class TestPhoneServer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void hostileRequests_data();
    void hostileRequests();
    void pageIsServedWithItsPolicy();
    void pairingAsksTheTeacherAndPausesGuessing();
    void tokensEndAtMidnightAndKeepOnlyHashes();
    void actionsAreCarriedOutOnce();
    void abusiveSocketsAreClosed_data();
    void abusiveSocketsAreClosed();
};

// What anyone on the school's network may send: each is refused with its status.
void TestPhoneServer::hostileRequests_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");
    const QByteArray host = "Host: {host}\r\n";
    QTest::newRow("garbage") << QByteArray("\x16\x03\x01\x02\x01\r\n\r\n") << 400;
    QTest::newRow("other method") << "PUT / HTTP/1.1\r\n" + host + "\r\n" << 400;
    QTest::newRow("absolute form") << "GET http://x/ HTTP/1.1\r\n" + host + "\r\n" << 400;
    QTest::newRow("old protocol") << "GET / HTTP/0.9\r\n" + host + "\r\n" << 400;
    QTest::newRow("lone line feeds") << "GET / HTTP/1.1\n" + host + "\r\n" << 400;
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
    QTest::newRow("WebSocket without token")
        << "GET /ws HTTP/1.1\r\n" + host +
               "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: "
               "dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n"
        << 401;
}

void TestPhoneServer::hostileRequests()
{
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    Classroom room;
    const Response response = room.send(request.replace("{host}", room.host()));
    QCOMPARE(response.status, status);
    QVERIFY(!response.head.contains("Access-Control"));
    QVERIFY(room.done.isEmpty());
}

void TestPhoneServer::pageIsServedWithItsPolicy()
{
    Classroom room;
    for (const char* path : {"/", "/app.js", "/app.css"}) {
        const Response page = room.get(path);
        QCOMPARE(page.status, 200);
        QVERIFY(
            page.head.contains("Content-Security-Policy: default-src 'none'; script-src 'self'"));
        QVERIFY(!page.head.contains("Access-Control"));
    }
}

void TestPhoneServer::pairingAsksTheTeacherAndPausesGuessing()
{
    Classroom room;
    QSignalSpy asked(&room.server, &PhoneServer::pairingAsked);
    const QString code = room.pairing.code();
    const QString wrong = code == u"000000"_s ? u"000001"_s : u"000000"_s;
    for (int i = 1; i < Pairing::WrongTriesBeforePause; ++i)
        QCOMPARE(room.pair(wrong).status, 403);
    QCOMPARE(room.pair(wrong).status, 429);
    const Response paused = room.pair(code); // even the right code waits
    QCOMPARE(paused.status, 429);
    QCOMPARE(paused.body[u"retryAfter"_s].toInt(), Pairing::FirstPause.count());
    room.clock.now += (Pairing::FirstPause.count() + 1) * 1'000'000'000;

    const QString request = room.pair(code).body[u"request"_s].toString();
    QCOMPARE(asked.size(), 1);
    QVERIFY(asked[0][1].toString().startsWith(u"127.0.0.1"_s));
    QVERIFY(room.pairing.code() != code); // used once
    QCOMPARE(room.pair(code).status, 403);
    const QByteArray poll = "/pair/" + request.toLatin1();
    QCOMPARE(room.get(poll).body[u"status"_s].toString(), u"waiting"_s);
    room.server.answerPairing(request, true);
    const QByteArray token = room.get(poll).body[u"token"_s].toString().toLatin1();
    QVERIFY(token.size() >= 43);          // 256 bits
    QCOMPARE(room.get(poll).status, 404); // the token went out once
    QCOMPARE(room.get("/session", "Authorization: Bearer " + token + "\r\n").status, 200);

    const QString refused = room.pair(room.pairing.code()).body[u"request"_s].toString();
    room.server.answerPairing(refused, false);
    QCOMPARE(room.get("/pair/" + refused.toLatin1()).body[u"status"_s].toString(), u"refused"_s);
}

void TestPhoneServer::tokensEndAtMidnightAndKeepOnlyHashes()
{
    Classroom room;
    const QByteArray token = room.pairedToken();
    const QByteArray kept = room.phones.toBytes();
    QVERIFY(!kept.contains(token));
    PairedPhones again(room.clock);
    again.takeBytes(kept);
    QVERIFY(again.admit(token));
    QVERIFY(!again.admit(QByteArray(token.chopped(1) + (token.endsWith('A') ? "B" : "A"))));
    for (const QByteArray& damaged : {QByteArray("[{\"hash\":\"../x\",\"paired\":1}]"),
                                      QByteArray("\xff{"), QByteArray("{}")}) {
        again.takeBytes(damaged);
        QVERIFY(again.phones().isEmpty());
    }
    room.clock.now = QDateTime(QDate(2026, 12, 7), QTime(23, 59)).toMSecsSinceEpoch() * 1'000'000;
    QVERIFY(room.phones.admit(token));
    room.clock.now = QDateTime(QDate(2026, 12, 8), QTime(0, 0)).toMSecsSinceEpoch() * 1'000'000;
    QVERIFY(!room.phones.admit(token));
    QCOMPARE(room.get("/session", "Authorization: Bearer " + token + "\r\n").status, 401);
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
    QCOMPARE(room.done, (QList<RemoteCommand>{{RemoteCommand::Kind::Grade, u"2"_s},
                                              {RemoteCommand::Kind::Undo, {}}}));
    QCOMPARE(room.received[2], room.received[4]); // a retry gets the same answer
    QVERIFY(room.received[5].contains(u"没有可撤销的记录"_s));

    room.server.revoke(room.phones.phones().first().tokenHash);
    QTRY_COMPARE(phone->state(), QAbstractSocket::UnconnectedState);
}

void TestPhoneServer::abusiveSocketsAreClosed_data()
{
    QTest::addColumn<QByteArrayList>("messages");
    const QByteArray valid = action(u"0123456789abcdef"_s, u"start-pause"_s);
    QTest::newRow("not JSON") << QByteArrayList{"{{{"};
    QTest::newRow("no id") << QByteArrayList{"{\"do\":\"undo\"}"};
    QTest::newRow("too large") << QByteArrayList{action(QString(2000, u'a'), u"undo"_s)};
    QByteArrayList flood;
    for (int i = 0; i <= PhoneServer::MostMessagesPerSecond; ++i)
        flood.append(action(u"0123456789abcdef"_s + QString::number(i), u"start-pause"_s));
    QTest::newRow("flood") << flood;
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
        else
            phone->sendTextMessage(QString::fromUtf8(message));
    }
    QTRY_COMPARE(phone->state(), QAbstractSocket::UnconnectedState);
    QVERIFY(room.done.size() < PhoneServer::MostMessagesPerSecond + 1);
}

QTEST_MAIN(TestPhoneServer)
#include "tst_phoneserver.moc"
