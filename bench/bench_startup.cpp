// Start-up of the program against a bare Qt window, each started as a
// fresh process, alternately:
// - startup_app_window: the program's own main (src/main.cpp: the
//   application object, the session state, its restore on the event loop,
//   the main window shown), against a local fake server with nothing
//   stored, so it restores no session and settles on the sign-in screen;
// - startup_bare_window: the floor, one empty QWidget of the same size;
//   and, as a second comparison, the same window showing a line of text
//   (what Qt spends on its first text, whoever draws it).
// All carry the same probe (startup_probe.cpp), and each start follows a
// short pause, so the end of the one before does not slow it. For each
// run: the time from just before the launch to the program's own code (the
// loader and the static initialisers of every library), to the first frame
// drawn and to the frame the start settles on (the last before a second
// without a repaint), and the memory after that second at rest: resident
// (VmRSS), its peak (VmHWM), proportional (Pss) and private dirty pages.
// Medians, each with its ratio to the floor (and to the window with text),
// and the machine's load around the runs.
//
//   bench_startup [runs]        (default 11 of each, after one warm-up each)
//
// Nothing of the user's is touched: the programs get a throw-away HOME and
// XDG folders, and the whole run happens inside a private D-Bus session
// with its own unlocked keyring (scripts/lib/with-keyring.sh), so the
// credential store answers as it does for a user, from an empty keyring.
// Memory figures are Linux's; elsewhere they are -1.

#include "core/json.h"
#include "support/fake_server.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <iterator>
#include <cstdio>
#include <optional>

using namespace ruvo;

namespace {

const char *kInnerVariable = "RUVO_STARTUP_BENCH_INNER";

qint64 nowNs()
{
    return QDeadlineTimer::current(Qt::PreciseTimer).deadlineNSecs();
}

QByteArray load()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return "unknown";
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.mid(0, 3).join(' ');
}

struct Sample {
    double toMainMs = 0;
    double firstFrameMs = 0;
    double settledMs = 0;
    int frames = 0;
    qint64 rssKb = 0;
    qint64 hwmKb = 0;
    qint64 pssKb = 0;
    qint64 dirtyKb = 0;
};

qint64 field(const QByteArray &line, const QByteArray &name)
{
    for (const QByteArray &part : line.split(' ')) {
        if (part.startsWith(name + '='))
            return part.mid(name.size() + 1).toLongLong();
    }
    return -1;
}

// Starts the program and waits, serving the fake server meanwhile, for its
// probe's line.
std::optional<Sample> launch(const QString &program, const QStringList &arguments,
                             const QProcessEnvironment &env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(60'000, &loop, &QEventLoop::quit);
    const qint64 launched = nowNs();
    process.start();
    loop.exec();
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
    const QByteArray errors = process.readAllStandardError();
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        if (!line.startsWith("startup-probe "))
            continue;
        Sample s;
        s.toMainMs = double(field(line, "at_main_ns") - launched) / 1e6;
        s.firstFrameMs = double(field(line, "first_frame_ns") - launched) / 1e6;
        s.settledMs = double(field(line, "settled_ns") - launched) / 1e6;
        s.frames = int(field(line, "frames"));
        s.rssKb = field(line, "rss_kb");
        s.hwmKb = field(line, "hwm_kb");
        s.pssKb = field(line, "pss_kb");
        s.dirtyKb = field(line, "private_dirty_kb");
        return s;
    }
    std::fprintf(stderr, "%s gave no probe line (exit %d):\n%s\n", qPrintable(program),
                 process.exitCode(), errors.constData());
    return std::nullopt;
}

// Serves the fake server meanwhile.
void settle()
{
    QEventLoop loop;
    QTimer::singleShot(300, &loop, &QEventLoop::quit);
    loop.exec();
}

double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

template <typename F> double medianOf(const QList<Sample> &samples, F get)
{
    QList<double> values;
    for (const Sample &s : samples)
        values.append(double(get(s)));
    return median(values);
}

void printSample(const char *name, int run, const Sample &s)
{
    std::printf("  %-5s run %2d: main %6.1f ms, first frame %6.1f ms, settled %6.1f ms (%d frames); "
                "RSS %6.1f MB, peak %6.1f MB, PSS %6.1f MB, private dirty %6.1f MB\n",
                name, run, s.toMainMs, s.firstFrameMs, s.settledMs, s.frames, double(s.rssKb) / 1024,
                double(s.hwmKb) / 1024, double(s.pssKb) / 1024, double(s.dirtyKb) / 1024);
}

int runInner(int runs)
{
    const QString dir = QCoreApplication::applicationDirPath();
    const QString app = dir + QStringLiteral("/startup_app_window");
    const QString bare = dir + QStringLiteral("/startup_bare_window");

    // The programs' settings: a throw-away HOME whose stored server is the
    // fake one (it answers 404 to everything, the demo banner included: no
    // demo, no session).
    QTemporaryDir home;
    test::FakeServer server;
    const QString settingsDir = home.path() + QStringLiteral("/Library/Application Support/ruvo_dashboard");
    QDir().mkpath(settingsDir);
    {
        QFile config(settingsDir + QStringLiteral("/config.json"));
        Json settings = Json::object();
        settings["base_url"] = server.baseUrl();
        if (!config.open(QIODevice::WriteOnly) || config.write(toJsonBytes(settings)) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(config.fileName()));
            return 2;
        }
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.path() + QStringLiteral("/.cache"));
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    struct Kind {
        const char *name;
        QString program;
        QStringList arguments;
        QList<Sample> runs;
    };
    Kind kinds[] = {
        {"app", app, {}, {}},
        {"bare", bare, {}, {}},
        {"text", bare, {QStringLiteral("--text")}, {}},
    };
    constexpr int kKinds = int(std::size(kinds));

    const QByteArray loadBefore = load();
    std::printf("start-up, %d runs of each, in turn; load before: %s\n", runs, loadBefore.constData());
    std::printf("  app: the program's main; bare: an empty Qt window (the floor); text: the same "
                "window showing one line of text\n");
    // One of each first: the caches a first start fills (fontconfig's in the
    // fresh XDG_CACHE_HOME, the page cache) are not what is measured.
    for (const Kind &k : kinds) {
        if (!launch(k.program, k.arguments, env))
            return 1;
    }
    for (int i = 0; i < runs; ++i) {
        // Each round starts with the next kind, so none always goes first.
        for (int j = 0; j < kKinds; ++j) {
            Kind &k = kinds[(i + j) % kKinds];
            // A pause first: the end of the previous program (its pages
            // freed, the session bus and the keyring taking in its leaving)
            // would otherwise slow the start of whichever comes next.
            settle();
            const std::optional<Sample> s = launch(k.program, k.arguments, env);
            if (!s)
                return 1;
            k.runs.append(*s);
            printSample(k.name, i, *s);
        }
    }
    const QByteArray loadAfter = load();
    // The program really started against the fake server (its sign-in
    // screen asks whether a demo is offered).
    std::printf("  the fake server answered %lld requests in %lld starts of the program\n",
                static_cast<long long>(server.requests().size()), static_cast<long long>(runs + 1));

    struct Figure {
        const char *name;
        const char *unit;
        double (*get)(const Sample &);
    };
    const Figure figures[] = {
        {"to main", "ms", [](const Sample &s) { return s.toMainMs; }},
        {"to first frame", "ms", [](const Sample &s) { return s.firstFrameMs; }},
        {"to settled frame", "ms", [](const Sample &s) { return s.settledMs; }},
        {"RSS at rest", "MB", [](const Sample &s) { return double(s.rssKb) / 1024; }},
        {"peak RSS", "MB", [](const Sample &s) { return double(s.hwmKb) / 1024; }},
        {"PSS at rest", "MB", [](const Sample &s) { return double(s.pssKb) / 1024; }},
        {"private dirty", "MB", [](const Sample &s) { return double(s.dirtyKb) / 1024; }},
    };
    std::printf("medians, app against the floor (bare) and against the window with text; load before %s, "
                "after %s\n",
                loadBefore.constData(), loadAfter.constData());
    for (const Figure &f : figures) {
        const double a = medianOf(kinds[0].runs, f.get);
        const double b = medianOf(kinds[1].runs, f.get);
        const double t = medianOf(kinds[2].runs, f.get);
        std::printf("  %-17s app %7.1f %s, bare %7.1f %s = %.2fx, text %7.1f %s = %.2fx\n", f.name, a, f.unit, b,
                    f.unit, b > 0 ? a / b : 0.0, t, f.unit, t > 0 ? a / t : 0.0);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    // Arguments that are not a count (scripts/bench may pass a benchmark
    // filter to every bench) leave the default.
    bool counted = false;
    const int asked = argc > 1 ? QByteArray(argv[1]).toInt(&counted) : 0;
    const int runs = counted && asked > 0 ? asked : 11;
    if (qEnvironmentVariableIsSet(kInnerVariable))
        return runInner(runs);

    // Again, inside a private D-Bus session with its own keyring, so the
    // credential store is never the user's.
    const QString dbus = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
    const QString keyring = QStringLiteral(RUVO_SOURCE_DIR "/scripts/lib/with-keyring.sh");
    if (dbus.isEmpty() || !QFile::exists(keyring)) {
        std::fprintf(stderr, "no dbus-run-session or %s: the credential store is left without a "
                             "session bus\n", qPrintable(keyring));
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        return runInner(runs);
    }
    QProcess inner;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kInnerVariable), QStringLiteral("1"));
    inner.setProcessEnvironment(env);
    inner.setProcessChannelMode(QProcess::ForwardedChannels);
    inner.start(dbus, {QStringLiteral("--"), QStringLiteral("bash"), keyring,
                       QCoreApplication::applicationFilePath(), QString::number(runs)});
    if (!inner.waitForFinished(-1) || inner.exitStatus() != QProcess::NormalExit)
        return 2;
    return inner.exitCode();
}
