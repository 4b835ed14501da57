// Renders the main window in its three states and every dialog to PNG files,
// for a look at the layout: wzurn-screens [FOLDER] (default: screenshots).
// With --screen first, it shows the main window on the real screen instead
// (idle, scanning, finished with a line's tool tip, and the virus question
// over it) and takes the whole screen each time, window manager's frames
// included: wzurn-screens --screen FOLDER.

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QScreen>
#include <QTimer>
#include <QToolTip>
#include <QTemporaryDir>
#include <QPushButton>
#include <cstdio>

#include "app/about_box.h"
#include "app/help_window.h"
#include "app/options_dialog.h"
#include "app/progress_popup.h"
#include "app/result_list.h"
#include "app/scan_main_window.h"
#include "app/virus_found_dialogs.h"
#include "app/virus_list_dialog.h"

namespace {

// Shows the widget and processes pending events so it is laid out and painted before grab()
// renders it; the returned flag feeds the caller's overall result.
bool Save(QWidget& widget, const QString& folder, const char* name) {
  widget.show();
  QApplication::processEvents();
  const QString path = folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png");
  const bool ok = widget.grab().save(path);
  std::printf("%s %s\n", ok ? "wrote" : "FAILED", path.toLocal8Bit().constData());
  return ok;
}

// Lets the window manager map and frame what was shown.
void Settle(int ms) {
  QEventLoop loop;
  // The single-shot timer quits the local loop after ms milliseconds; until then the loop keeps
  // dispatching events.
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

bool SaveScreen(const QString& folder, const char* name) {
  Settle(700);
  const QString path = folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png");
  // grabWindow(0) captures the whole primary screen, so frames and any tool tip or dialog over the
  // window are in the picture.
  const bool ok = QGuiApplication::primaryScreen()->grabWindow(0).save(path);
  std::printf("%s %s\n", ok ? "wrote" : "FAILED", path.toLocal8Bit().constData());
  return ok;
}

// A scan's lines as the run writes them, each with the file it is about.
void AddScanLines(zurn::TScanWindow& window) {
  // lines is how many result lines the run writes for the file: 2 when a virus line follows it,
  // otherwise 1.
  const struct {
    const char* line;
    int lines;
    const char* host;
  } files[] = {
      {" REPORT.DOC\t - virus found !", 2, "/home/anna/REPORT.DOC"},
      {" LINK.DOC\t - Not checked: symbolic link (not followed)", 1, "/home/anna/LINK.DOC"},
      {" NOTES.DOC\t - Not infected.", 1, "/home/anna/NOTES.DOC"},
      {" .CACHE\t - Not checked: folder name begins with '.'", 1, "/home/anna/.cache"},
      {" BOARD_MINUTES_WITH_MACROS.DOC\t - virus found !", 2, "/home/anna/Minutes/2026/Board_Minutes_with_Macros.doc"},
  };
  window.AppendResultLine("     Scanning. Please wait...");
  for (const auto& f : files) {
    window.AppendResultLine(f.line);
    if (f.lines == 2) window.AppendResultLine("\t\"Test.Word6.A\"      - Removed.");
    // Called after the file's one or two lines are appended, so exactly those last lines get its
    // tool tip, context menu and double click.
    window.AttachHostPath(f.lines, f.host);
  }
  // Appended lines stay pending until a flush, so this puts them in the list before the screen is
  // taken.
  window.FlushDisplay();
}

int RenderScreen(const QString& folder) {
  QDir().mkpath(folder);
  zurn::ScanOptions options;
  zurn::StartupValues startup;
  zurn::ScanStatistics stats;
  zurn::ScanRunState runState;
  runState.pathBuffer = "C:\\";
  QTemporaryDir driveC;
  // The folders go into a temporary directory mapped to drive C:, so the target browser has
  // something to list.
  for (const char* name : {"Documents", "letters", "work", "Budget 1998"}) QDir(driveC.path()).mkdir(name);
  // C: is the only drive and the current one.
  const zurn::DosServices dos({{'C', driveC.path().toStdString()}}, 'C');
  // No hooks are given; with resetAfterScan unset the window returns to idle on its own.
  zurn::TScanWindow window({options, startup, stats, runState, dos}, {});
  window.show();
  bool ok = SaveScreen(folder, "1_idle");

  window.ShowScanningState();
  window.RepaintScanArea();
  runState.pathBuffer = "C:\\HOME\\ANNA\\DOCUMENTS\\LETTERS\\1998\\JUNE\\OFFICE\\REPLY-TO-THE-BANK.DOC";
  stats = {14, 2, 2, 2};
  AddScanLines(window);
  window.RepaintPathPanel();
  window.RepaintStatsPanel();
  window.FlushDisplay();
  ok &= SaveScreen(folder, "2_scanning");

  // The finishing order of a run: the stop button goes, the first (please-wait) line is deleted,
  // then the closing line is appended.
  window.HideStopButton();
  window.DeleteFirstResultLine();
  window.AppendResultLine("     No viruses found in checked files.");
  window.ShowFinishedState(false);
  zurn::TResultList* list = window.resultList();
  // Eight lines are in the list here: one please-wait line plus 2+1+1+1+2 file lines, less the
  // deleted one, plus the closing line; count - 4 is row 4, the dot-folder line with a host path.
  const int row = list->count() - 4;
  list->setCurrentRow(row);
  // The tool tip is placed at that row's centre, mapped from viewport to global coordinates, so
  // the capture shows it.
  QToolTip::showText(list->viewport()->mapToGlobal(list->visualItemRect(list->item(row)).center()),
                     list->ToolTip(row), list);
  ok &= SaveScreen(folder, "3_finished");
  QToolTip::hideText();

  zurn::TVirusFoundDialog found(QStringLiteral("BOARD_MINUTES_WITH_MACROS.DOC"), QStringLiteral("\"Test.Word6.A\""),
                                &window,
                                QStringLiteral("/home/anna/Minutes/2026/Board_Minutes_with_Macros.doc"));
  found.show();
  ok &= SaveScreen(folder, "4_virus_found");
  // Hidden first so the next capture shows only the help over the main window.
  found.hide();
  zurn::HelpWindow help(&window);
  help.ShowContents();
  ok &= SaveScreen(folder, "5_help");
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // --screen is taken only with a folder after it; alone it would become the PNG folder name.
  if (argc > 2 && QLatin1String(argv[1]) == QLatin1String("--screen")) {
    return RenderScreen(QString::fromLocal8Bit(argv[2]));
  }
  const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
  QDir().mkpath(folder);
  bool ok = true;

  zurn::ScanOptions options;
  zurn::StartupValues startup;
  zurn::ScanStatistics stats;
  zurn::ScanRunState runState;
  runState.pathBuffer = "C:\\";
  // A small drive C: so the target browser shows a few folders and two drives.
  QTemporaryDir driveC, driveD;
  for (const char* name : {"Documents", "letters", "work", "Budget 1998"}) QDir(driveC.path()).mkdir(name);
  // D: is an empty temporary directory, so the browser shows two drives.
  const zurn::DosServices dos({{'C', driveC.path().toStdString()}, {'D', driveD.path().toStdString()}}, 'C');
  zurn::TScanWindow window({options, startup, stats, runState, dos}, {});
  ok &= Save(window, folder, "main_idle");
  window.MainButtonTab();  // the focus frame and the default look move to Exit
  ok &= Save(window, folder, "main_idle_exit_focused");
  // A second Tab moves the focus on from Exit to the target box, so the following shots start from
  // there.
  window.MainButtonTab();

  window.ShowScanningState();
  runState.pathBuffer = "C:\\HOME\\ANNA\\DOCUMENTS\\LETTERS\\1998\\JUNE\\OFFICE\\REPLY-TO-THE-BANK.DOC";
  stats = {14, 2, 1};
  window.AppendResultLine("     Scanning. Please wait...");
  // These lines get no AttachHostPath, so none of them has a host path.
  window.AppendResultLine(" C:\\HOME\\ANNA\\REPORT.DOC\t - virus found !");
  window.AppendResultLine("\t\"Test.Word6.A\"      - Removed.");
  window.AppendResultLine(" C:\\HOME\\ANNA\\BUDGET.XLS\t - virus found !");
  window.AppendResultLine("\t\"Test.XL97.Mod\"      - NOT REMOVED !");
  window.AppendResultLine(" C:\\HOME\\ANNA\\NOTES.DOC\t - Not infected.");
  window.AppendResultLine(" C:\\HOME\\ANNA\\MINUTES\\2026\\BOARD_MINUTES_WITH_MACROS.DOC\t - virus found !");
  window.AppendResultLine("\t\"Test.Word6.A\"      - Removed.");
  window.FlushDisplay();
  ok &= Save(window, folder, "main_scanning");

  window.stopButton()->hide();
  window.DeleteFirstResultLine();
  window.AppendResultLine("     Scanning interrupted by user!");
  window.SelectResultLine(window.ResultLineCount() - 1);
  window.ShowFinishedState(true);
  ok &= Save(window, folder, "main_finished");

  window.ShowIdleState();
  // Large fonts are set from idle and the scanning state shown again so the buttons and counters
  // panel use the large layout; both are put back before the dialogs.
  window.SetLargeFonts(true);
  window.ShowScanningState();
  ok &= Save(window, folder, "main_scanning_large_fonts");
  window.SetLargeFonts(false);
  window.ShowIdleState();

  zurn::TVirusFoundDialog found(QStringLiteral("C:\\HOME\\ANNA\\MINUTES\\2026\\BOARD_MINUTES_WITH_MACROS.DOC"),
                                QStringLiteral("\"Test.Word6.A\""), &window);
  ok &= Save(found, folder, "dialog_virus_found");
  zurn::TRemoveVirusDialog remove(QStringLiteral("BOARD_MINUTES_WITH_MACROS.DOC"),
                                  QStringLiteral("\"ABCDEFGHIJKLMNOPQRST\""));
  ok &= Save(remove, folder, "dialog_remove_virus");
  zurn::TDeleteFileDialog erase(QStringLiteral("REPORT.DOC"), QStringLiteral("\"Test.Word6.A\""));
  ok &= Save(erase, folder, "dialog_delete_file");
  zurn::TProgressPopup popup;
  ok &= Save(popup, folder, "progress_popup");
  zurn::TAboutBox about(&window);
  ok &= Save(about, folder, "about_box");
  zurn::ScanSession session(dos);
  // The report is switched on with a path so the options dialog shows a filled report field.
  session.options.reportEnabled = 1;
  session.options.reportPath = "C:\\ZURNW.LOG";
  zurn::TOptionsDialog optionsDialog(session, &window);
  ok &= Save(optionsDialog, folder, "dialog_options");
  zurn::VirusTable table;
  // The names include a duplicate and one with a leading space, so the shot shows how the dialog
  // lists both.
  for (const char* name : {"Test.Word6.B", "Test.Word6.A", "Test.Word6.B", " Test.Blank", "Test.XL97.Mod",
                           "Test.W97!.Keep", "Test.Excel.A"}) {
    zurn::VirusRecord record;
    // snprintf copies the name into the fixed array, cutting it to fit and ending it with a NUL.
    std::snprintf(record.name.data(), record.name.size(), "%s", name);
    table.records.push_back(record);
  }
  zurn::TVirusListDialog list(table, &window);
  ok &= Save(list, folder, "dialog_virus_list");
  {
    // A desktop font of 14 points: the whole window grows with it.
    const QFont saved = QApplication::font();
    QFont large = saved;
    large.setPointSize(14);
    QApplication::setFont(large);
    // Built after the font change because the window picks its size from its font at construction.
    zurn::TScanWindow big({options, startup, stats, runState, dos}, {});
    big.ShowScanningState();
    big.AppendResultLine("     Scanning. Please wait...");
    big.AppendResultLine(" C:\\HOME\\ANNA\\REPORT.DOC\t - virus found !");
    big.FlushDisplay();
    ok &= Save(big, folder, "main_scanning_14pt");
    // Restores the font so the help window below is built with the normal one.
    QApplication::setFont(saved);
  }
  zurn::HelpWindow help(&window);
  help.ShowContents();
  ok &= Save(help, folder, "help_window");
  // Exit status 1 if any capture failed, 0 otherwise.
  return ok ? 0 : 1;
}
