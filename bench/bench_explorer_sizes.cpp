// The API explorer with hostile sizes, the server (account and replies) in
// a child process so only the program's own work counts:
//
// - a paste into the body (Ctrl+V, the field laid out and the window
//   painted): 1 MB in one line, 10 MB of short lines, 50 MB of compact
//   JSON in one line; the floor, a paste of 16 bytes. Aim: under 16 ms
//   (one frame); the text held as UTF-8, not laid out, past the field's
//   editable size, the peak memory the paste adds near the text's size;
// - "Send" with the 50 MB body: from the click to the answer shown, and the
//   longest time the UI thread went without returning to its event loop
//   (the body is checked on a worker); the floor, "Send" with a 16-byte
//   body. Aim: no stall over 16 ms;
// - an answer of one object of 100,000 keys: from "Send" to the text shown
//   whole, and the longest stall; the floor, an answer of one key. Aim:
//   no stall over 16 ms.

#include "screens/system/api_explorer_screen.h"
#include "served_elsewhere.h"
#include "support/screen_fixture.h"
#include "support/test_util.h"
#include "peak_memory.h"
#include "ui_gap.h"
#include "widgets/form_dialog.h"
#include "widgets/large_text_edit.h"
#include "widgets/text_view.h"
#include "widgets/vision_widgets.h"

#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace ruvo;
using namespace ruvo::test;

namespace {

QByteArray manyKeys()
{
    Json reply = Json::object();
    for (int i = 0; i < 100'000; ++i)
        reply[numbered("key", i)] = i;
    return toJsonBytes(reply);
}

void routes(FakeServer &server)
{
    server.on("GET", "/users/me",
              Scripted::json({{"id", "u1"}, {"email", "ann@example.com"}, {"is_superuser", true}, {"is_active", true}}));
    server.on("GET", "/utils/version", Scripted::json({{"version", "2.4.1"}}));
    server.on("GET", "/organisations/", Scripted::json(Json::array({{{"id", "o1"}, {"name", "Acme"}}})));
    server.on("POST", "/echo", Scripted::json({{"ok", true}}));
    server.on("GET", "/keys", Scripted::raw(200, manyKeys(), "application/json"));
    server.on("GET", "/key", Scripted::raw(200, "{\"key0\":0}", "application/json"));
}

QString compactJson(qsizetype bytes)
{
    Json rows = Json::array();
    std::string row = R"({"id":0,"epc":"E28011700000020F0A5C","rssi":-40.5})";
    for (qsizetype size = 0; size < bytes; size += qsizetype(row.size()) + 1)
        rows.push_back({{"id", size}, {"epc", "E28011700000020F0A5C"}, {"rssi", -40.5}});
    return QString::fromUtf8(toJsonBytes(rows));
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (bench::isServerProcess(argc, argv)) {
        QCoreApplication app(argc, argv);
        return bench::serve(routes);
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::ServerProcess server(argv[0]);
    if (server.baseUrl().isEmpty()) {
        std::fprintf(stderr, "the server process did not start\n");
        return 1;
    }
    ScreenFixture f;
    f.signIn(true, server.baseUrl());
    auto *screen = f.show(new ApiExplorerScreen, QSize(1440, 900));
    auto *methods = f.find<ui::Dropdown>(QStringLiteral("methodDropdown"));
    auto *path = f.find<QLineEdit>(QStringLiteral("pathField"));
    auto *send = f.find<ui::Button>(QStringLiteral("sendButton"));
    auto *edit = f.find<ui::LargeTextEdit>(QStringLiteral("bodyEdit"));
    auto *body = edit->editor();
    auto *badge = f.find<ui::StatusBadge>(QStringLiteral("statusBadge"));
    auto *view = f.find<ui::TextView>(QStringLiteral("responseText"));
    methods->setCurrentIndex(1); // POST
    Q_EMIT methods->activated(1);
    QApplication::processEvents();
    bench::UiGapWatch stall; // every turn of the event loop
    constexpr int kRuns = 5;

    struct Paste {
        const char *name;
        QString text;
    };
    const Paste pastes[] = {
        {"16 bytes (the floor)", QStringLiteral("{\"a\": [1, 2.0]}")},
        {"1 MB in one line", "\"" + QString(1 << 20, u'A') + "\""},
        {"10 MB of short lines", ui::_pretty(parseJson(compactJson(10 << 20).toUtf8()))},
        {"50 MB compact JSON", compactJson(50 << 20)},
    };
    std::printf("API explorer, sizes (%d runs each; aim: every figure under 16 ms):\n", kRuns);
    for (const Paste &paste : pastes) {
        std::vector<double> times;
        qint64 addedKb = 0;
        for (int run = 0; run < kRuns; ++run) {
            edit->clear();
            QGuiApplication::clipboard()->setText(paste.text);
            QApplication::processEvents();
            body->setFocus();
            const qint64 before = bench::statusKb("VmRSS");
            bench::resetPeak();
            QElapsedTimer clock;
            clock.start();
            QTest::keyClick(body, Qt::Key_V, Qt::ControlModifier);
            QApplication::sendPostedEvents();
            screen->window()->repaint();
            times.push_back(double(clock.nsecsElapsed()) / 1e6);
            addedKb = std::max(addedKb, bench::statusKb("VmHWM") - before);
            if (edit->text().size() != paste.text.size()) {
                std::fprintf(stderr, "the paste did not arrive whole\n");
                return 1;
            }
        }
        std::printf("  paste %-22s (%9lld chars, %s): median %.1f ms, worst %.1f ms; peak memory added %.1f MB "
                    "(the text as UTF-8: %.1f MB)\n",
                    paste.name, static_cast<long long>(paste.text.size()), edit->isHeld() ? "held" : "edited",
                    median(times), *std::max_element(times.begin(), times.end()), double(addedKb) / 1024,
                    double(paste.text.toUtf8().size()) / (1 << 20));
    }

    // "Send" with a small body (the floor) and with the 50 MB one.
    path->setText(QStringLiteral("/echo"));
    const auto sendBody = [&](const QString &text, const char *what) {
        edit->setText(text);
        QApplication::processEvents();
        std::vector<double> totals, stalls;
        for (int run = 0; run < kRuns; ++run) {
            badge->setLabel({});
            QElapsedTimer clock;
            clock.start();
            stall.start();
            QTest::mouseClick(send, Qt::LeftButton);
            QDeadlineTimer deadline(120'000);
            while (send->isBusy() && !deadline.hasExpired())
                QApplication::processEvents(QEventLoop::AllEvents, 1);
            screen->window()->repaint();
            totals.push_back(double(clock.nsecsElapsed()) / 1e6);
            stalls.push_back(stall.stop());
            if (badge->label() != QLatin1String("200")) {
                std::fprintf(stderr, "the body was not answered\n");
                return false;
            }
        }
        std::printf("  Send, %-20s median %.1f ms to the answer; longest UI stall median %.1f ms, worst %.1f ms\n",
                    what, median(totals), median(stalls), *std::max_element(stalls.begin(), stalls.end()));
        return true;
    };
    if (!sendBody(pastes[0].text, "16-byte body (floor):") || !sendBody(pastes[3].text, "50 MB body:"))
        return 1;

    // An answer of one key (the floor) and of 100,000 keys.
    methods->setCurrentIndex(0); // GET
    Q_EMIT methods->activated(0);
    const auto answer = [&](const QString &to, const char *what) {
        path->setText(to);
        std::vector<double> totals, stalls;
        for (int run = 0; run < kRuns; ++run) {
            view->setText({});
            QElapsedTimer clock;
            clock.start();
            stall.start();
            QTest::mouseClick(send, Qt::LeftButton);
            QDeadlineTimer deadline(600'000);
            while ((send->isBusy() || !view->isFilled()) && !deadline.hasExpired())
                QApplication::processEvents(QEventLoop::AllEvents, 1);
            QApplication::sendPostedEvents();
            screen->window()->repaint();
            totals.push_back(double(clock.nsecsElapsed()) / 1e6);
            stalls.push_back(stall.stop());
            if (view->text().isEmpty()) {
                std::fprintf(stderr, "the answer was not shown\n");
                return false;
            }
        }
        std::printf("  answer of %-17s median %.1f ms to shown; longest UI stall median %.1f ms, worst %.1f ms\n",
                    what, median(totals), median(stalls), *std::max_element(stalls.begin(), stalls.end()));
        return true;
    };
    if (!answer(QStringLiteral("/key"), "1 key (floor):") || !answer(QStringLiteral("/keys"), "100,000 keys:"))
        return 1;
    return 0;
}
