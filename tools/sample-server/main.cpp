// ruvo-sample-server: a stateful sample platform server on 127.0.0.1 for
// trying RUVO Dashboard and taking screenshots. Not part of the program.
//
//   ruvo-sample-server [--port N] [--fixture PATH] [--quiet]
//   ruvo-sample-server --code        current one-time codes of the sample
//                                    accounts with two-step verification

#include "sample_server.h"
#include "totp.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <stdexcept>

using namespace ruvo;
using namespace ruvo::sample;

namespace {

void out(const QString &line)
{
    // qPrintable converts to the local 8-bit encoding. The flush makes each line appear at once
    // even when stdout is a pipe, which is otherwise buffered in blocks.
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// The sample accounts: the users of the fixture that have a password.
void printAccounts(SampleState &state, const QString &self)
{
    out(QStringLiteral("Sample accounts (sample data of this server only):"));
    for (const auto &user : state.collection("users")) {
        const Json &password = member(user, "_password");
        // Users without a text password are left out, even if they have an authenticator secret.
        if (!password.is_string())
            continue;
        QString line = QStringLiteral("  %1  password %2").arg(jsonString(user["email"]), -28).arg(jsonString(password));
        const Json &note = member(user, "_sample_note");
        // The inactive state takes the place of a note: an account with both shows just the first.
        if (member(user, "is_active") == false)
            line += QStringLiteral("  (inactive: sign-in is refused)");
        else if (note.is_string())
            line += QStringLiteral("  (%1)").arg(jsonString(note));
        out(line);
        const Json &secret = member(user, "_totp_secret");
        if (secret.is_string()) {
            out(QStringLiteral("      authenticator secret %1 (current code: %2 --code)")
                    .arg(jsonString(secret), self));
            const Json &codes = member(user, "_recovery_codes");
            if (codes.is_array() && !codes.empty())
                out(QStringLiteral("      recovery codes: %1").arg(QString::fromStdString(codes.dump())));
        }
    }
    // The demo counts as on for the value true alone; anything else prints that it is off.
    const Json &demo = state.settings("demo");
    out(member(demo, "enabled") == true ? QStringLiteral("  demo visitor: \"Open the demo\" on the sign-in page (read-only)")
                                        : QStringLiteral("  the public demo is off"));
}

// What each organisation holds, so the demo knows where to look.
void printOrganisations(SampleState &state)
{
    out(QStringLiteral("Organisations:"));
    for (const auto &org : state.collection("organisations")) {
        const QString id = jsonString(org["id"]);
        // Counts by filtering the whole collection by organisation, once for each of the three
        // numbers.
        const auto count = [&](const char *collection) { return ofOrganisation(state, collection, id).size(); };
        out(QStringLiteral("  %1  %2 tags, %3 readers, %4 events")
                .arg(jsonString(org["name"]), -28)
                .arg(count("tags"))
                .arg(count("readers"))
                .arg(count("events")));
    }
    out(QStringLiteral("  %1 readings in all").arg(state.readingTotal()));
}

// From the fixture's users alone: the rest of the world is not needed.
int printCodes(const QByteArray &fixture)
{
    // The time is read once, so each code and the seconds left belong to the same moment. With a
    // period of 30 seconds, 20 seconds into it leave 10; on the boundary the full period is left.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const qint64 left = totp::kPeriodSeconds - now % totp::kPeriodSeconds;
    Json parsed;
    try {
        parsed = parseJson(fixture);
    } catch (const std::exception &e) {
        // Rethrown with a prefix so that the message printed in main says what failed to parse;
        // the exit code is then 2.
        throw std::runtime_error(std::string("the fixture is not JSON: ") + e.what());
    }
    for (const auto &user : member(parsed, "users")) {
        const auto key = totp::base32Decode(jsonString(member(user, "_totp_secret")));
        // A user without a secret, or with one that does not decode, is passed over in silence.
        // With no such account left nothing is printed, and the result is still 0.
        if (!member(user, "_totp_secret").is_string() || !key)
            continue;
        out(QStringLiteral("%1  %2  (valid for %3 s more)")
                .arg(jsonString(user["email"]), totp::codeAt(*key, now))
                .arg(left));
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // Must exist before the parser processes its arguments and before the server runs on its event
    // loop.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ruvo-sample-server"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("A stateful sample RUVO platform server on 127.0.0.1, for trying the dashboard."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Port to listen on (default: a free one)."),
                                        QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption fixtureOption(QStringLiteral("fixture"),
                                           QStringLiteral("Seed data (default: the built-in fixture)."),
                                           QStringLiteral("path"));
    const QCommandLineOption codeOption(QStringLiteral("code"),
                                        QStringLiteral("Print the current one-time codes of the sample accounts and exit."));
    const QCommandLineOption quietOption(QStringLiteral("quiet"),
                                         QStringLiteral("Do not log the requests."));
    parser.addOptions({portOption, fixtureOption, codeOption, quietOption});
    // Handles --help and unknown options by itself and ends the process, so the code below sees
    // only options that were declared.
    parser.process(app);

    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    // The limit is checked before the cast to quint16 further down, which would turn 65536 into 0,
    // meaning any free port. Text and negative numbers already fail in toUInt.
    if (!portOk || port > 65535) {
        std::fprintf(stderr, "ruvo-sample-server: --port takes a number from 0 to 65535\n");
        return 2;
    }

    QByteArray fixture;
    try {
        if (parser.isSet(fixtureOption)) {
            QFile file(parser.value(fixtureOption));
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "ruvo-sample-server: cannot read %s: %s\n",
                             qPrintable(file.fileName()), qPrintable(file.errorString()));
                return 2;
            }
            fixture = file.readAll();
        } else {
            fixture = SampleState::builtInFixture();
        }
        // Comes before the state is built, so the codes need nothing but JSON with a list of
        // users.
        if (parser.isSet(codeOption))
            return printCodes(fixture);
        SampleState state = SampleState::fromFixture(fixture);

        // The state is moved into the server, so from here on it is reached through server.state()
        // and not through the local variable.
        SampleServer server(std::move(state));
        // Listening comes before the accounts are printed, so a port already in use ends with one
        // error line and exit code 1; bad arguments and fixtures give 2.
        if (!server.listenOnLoopback(quint16(port))) {
            std::fprintf(stderr, "ruvo-sample-server: cannot listen on 127.0.0.1:%u\n", port);
            return 1;
        }
        if (!parser.isSet(quietOption)) {
            // The request log goes to stderr, which leaves stdout to the accounts, the
            // organisations and the address.
            server.onAnswered = [](const QByteArray &line) {
                std::fprintf(stderr, "%s\n", line.constData());
            };
        }
        // The first argument is the program as it was started, so the printed hint for --code can
        // be typed the same way.
        printAccounts(server.state(), QCoreApplication::arguments().value(0));
        printOrganisations(server.state());
        // Printed last, once the port is known: with --port 0 the address cannot be told before
        // listening. Requests are answered when the event loop starts just after.
        out(QStringLiteral("listening on %1").arg(server.baseUrl()));
        return app.exec();
    } catch (const std::exception &e) {
        // Catches what reading the fixture or building the state throws, so that a faulty fixture
        // ends with a message instead of an abort.
        std::fprintf(stderr, "ruvo-sample-server: %s\n", e.what());
        return 2;
    }
}
