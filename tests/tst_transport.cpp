// The REST transport on the wire: URLs, headers, bodies, reply decoding and
// the failure kinds, through real HTTP against the fake server.

#include "api/api_client.h"
#include "support/fake_server.h"
#include "support/test_util.h"

#include <QtTest>

using namespace ruvo;
using namespace ruvo::test;

class TransportTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void smoke()
    {
        FakeServer server;
        server.on("GET", "/users/me", Scripted::json({{"id", "u1"}}));
        ApiClient api(server.baseUrl() + "/", QStringLiteral("tok"));
        const Json v = QCoro::waitFor(api._get(QStringLiteral("/users/me")));
        QCOMPARE(v["id"].get<std::string>(), "u1");
        QCOMPARE(server.last().path, QByteArray("/api/v1/users/me"));
        QCOMPARE(server.last().header("authorization").value_or(""), QByteArray("Bearer tok"));
    }
};

QTEST_GUILESS_MAIN(TransportTest)
#include "tst_transport.moc"
