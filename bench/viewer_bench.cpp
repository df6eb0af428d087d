// SPDX-License-Identifier: GPL-3.0-or-later
// Times the viewer's open / refresh cycle on a save, offscreen, on the real main window:
//
//   tovix-viewer-bench SAVE [NAMES] [RUNS]
//
// The window is opened on SAVE through a scripted open dialog (the name table NAMES, if given,
// lies beside a stand-in program directory; the stored path goes to a temporary settings file).
// Printed, one "key value" per line, times in milliseconds:
//
//   open_ms             the first open in this process, until the grid is filled and painted
//   open_peak_mib       the process's peak resident memory right after that first open
//   header_press_ms     the median of RUNS presses on a column header (re-sort, refill, paint),
//                       each on another figure column, so that every press sorts anew
//   mark_press_ms       the median of RUNS presses on the mark cell of a row in view (toggle,
//                       re-sort, refill, paint)
//   reopen_ms           the median of RUNS further opens of the same file (buffers reused)
//   refresh_ms          the median of RUNS refreshes of the unchanged file (no rebuild)
//   read_ms             the median of RUNS reads of the whole file into new memory
//   reread_ms           the median of RUNS reads of the whole file into memory read into before
//   rows                the countries in the grid
//   marked              the countries marked at the end (the mark presses toggle marks)
//   widths              the grid's column widths in pixels, grid lines included
//   status_changes      how often a changed status text was painted while the first open ran
//   status_seen         the texts seen then, each with the milliseconds since the open began
//
// The status text is recorded whenever the status panel is painted, which can only happen while
// the scan lets pending events run: the counts show what a user sees while a large save is read.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QStatusBar>
#include <QStringList>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#if __has_include(<malloc.h>)
#include <malloc.h>
#endif
#if __has_include(<sys/resource.h>)
#include <sys/resource.h>
#endif
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/scriptedprompts.h"
#include "app/regini.h"
#include "app/tmainform.h"
#include "save/readfile.h"
#include "view/countrygrid.h"
#include "view/countrymodel.h"

namespace {

// Answers every open dialog with the save; a message or error box ends the benchmark.

// Calls back whenever a watched widget is painted.
class PaintWatcher final : public QObject {
public:
    explicit PaintWatcher(std::function<void()> onPaint) : onPaint_(std::move(onPaint)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) onPaint_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> onPaint_;
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

template <typename Work>
double TimeMs(Work&& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// The peak resident memory of this process so far in MiB, or -1 where the system does not say.
double PeakMib() {
#if __has_include(<sys/resource.h>)
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) == 0) return static_cast<double>(usage.ru_maxrss) / 1024;
#endif
    return -1;
}

// A left click of the mouse at `pos` of `widget`'s coordinates, delivered to the window as the
// window system delivers it, then the events it caused, the painting included.
void ClickAndPaint(QWidget* window, QWidget* widget, QPoint pos) {
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, widget->mapTo(window, pos));
    QCoreApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv) {
#ifdef M_MMAP_THRESHOLD
    // Every buffer of a megabyte or more gets new memory from the system and gives it back when
    // freed, as in a process that loads the file for the first time; otherwise the allocator's
    // choice of reusing freed memory would decide what "one read into new memory" costs.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: tovix-viewer-bench SAVE [NAMES] [RUNS]\n");
        return 64;
    }
    const QString save = QString::fromLocal8Bit(argv[1]);
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;

    QTemporaryDir appDir;
    if (!appDir.isValid() || !QDir(appDir.path()).mkpath(QStringLiteral("config"))) return 1;
    if (argc > 2 && !QFile::copy(QString::fromLocal8Bit(argv[2]),
                                 appDir.filePath(QStringLiteral("config/text.csv")))) {
        std::fprintf(stderr, "tovix-viewer-bench: cannot copy %s\n", argv[2]);
        return 1;
    }

    tovix::testing::ScriptedPrompts prompts;
    // Every open answers the same save; any box shown ends the benchmark.
    prompts.answers.assign(static_cast<std::size_t>(runs) + 1, save);
    prompts.onShow = [&prompts] {
        const QString shown = (prompts.errors + prompts.messages).join(QLatin1Char(' '));
        std::fprintf(stderr, "tovix-viewer-bench: the viewer showed: %s\n", qPrintable(shown));
        std::exit(1);
    };
    tovix::app::TmainForm form(
        prompts,
        std::make_unique<tovix::app::RegIni>(appDir.filePath(QStringLiteral("settings.ini"))),
        appDir.path() + QLatin1Char('/'));
    form.show();
    QCoreApplication::processEvents();

    // Records the status text whenever the status panel is painted: what the user sees.
    QStringList seen;
    QElapsedTimer sinceOpen;
    PaintWatcher watcher([&] {
        if (!sinceOpen.isValid()) return;
        const QString text = form.StatusText();
        if (seen.isEmpty() || !seen.back().endsWith(QLatin1Char(' ') + text)) {
            seen << QStringLiteral("%1ms %2").arg(sinceOpen.elapsed()).arg(text);
        }
    });
    for (QLabel* label : form.statusBar()->findChildren<QLabel*>()) {
        label->installEventFilter(&watcher);
    }

    auto openAndPaint = [&] {
        form.findChild<QAction*>(QStringLiteral("btnOpen"))->trigger();
        QCoreApplication::processEvents();
    };
    sinceOpen.start();
    const double openMs = TimeMs(openAndPaint);
    sinceOpen.invalidate();
    const double openPeakMib = PeakMib();

    // Presses as a player makes them: on the header sections of the figure columns in turn, then
    // on the mark cell of a row in the middle of the view (the fixed columns' own view lies over
    // the grid there).
    tovix::view::CountryGrid* grid = form.Grid();
    std::vector<double> headerPress, markPress;
    for (int i = 0; i < runs; ++i) {
        QHeaderView* header = grid->horizontalHeader();
        const int column = 3 + i % 9;
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
        headerPress.push_back(TimeMs([&] { ClickAndPaint(&form, header->viewport(), at); }));
    }
    QTableView* fixed = grid->FrozenView();
    const int middleRow = std::max(0, fixed->rowAt(fixed->viewport()->height() / 2));
    for (int i = 0; i < runs; ++i) {
        const QPoint at = fixed->visualRect(form.Model()->index(middleRow, 0)).center();
        markPress.push_back(TimeMs([&] { ClickAndPaint(&form, fixed->viewport(), at); }));
    }

    std::vector<double> reopen, refresh, read, reread;
    for (int i = 0; i < runs; ++i) reopen.push_back(TimeMs(openAndPaint));
    for (int i = 0; i < runs; ++i) {
        refresh.push_back(TimeMs([&] {
            form.findChild<QAction*>(QStringLiteral("btnRefresh"))->trigger();
            QCoreApplication::processEvents();
        }));
    }
    const std::string path = QFile::encodeName(save).toStdString();
    for (int i = 0; i < runs; ++i) {
        read.push_back(TimeMs([&] {
            std::string bytes;
            tovix::save::ReadWholeFile(path, bytes);
        }));
    }
    std::string kept;
    tovix::save::ReadWholeFile(path, kept);
    for (int i = 0; i < runs; ++i) {
        reread.push_back(TimeMs([&] { tovix::save::ReadWholeFile(path, kept); }));
    }

    std::printf("open_ms %.1f\n", openMs);
    std::printf("open_peak_mib %.1f\n", openPeakMib);
    std::printf("header_press_ms %.1f\n", Median(headerPress));
    std::printf("mark_press_ms %.1f\n", Median(markPress));
    std::printf("reopen_ms %.1f\n", Median(reopen));
    std::printf("refresh_ms %.1f\n", Median(refresh));
    std::printf("read_ms %.1f\n", Median(read));
    std::printf("reread_ms %.1f\n", Median(reread));
    std::printf("rows %d\n", form.Model()->rowCount());
    std::printf("marked %zu\n", form.State().MarkedTags.Count());
    QStringList widths;
    for (int c = 0; c < form.Model()->columnCount(); ++c)
        widths << QString::number(grid->columnWidth(c));
    std::printf("widths %s\n", qPrintable(widths.join(QLatin1Char(' '))));
    std::printf("status_changes %lld\n", static_cast<long long>(seen.size()));
    std::printf("status_seen %s\n", qPrintable(seen.join(QStringLiteral(" | "))));
    return 0;
}
