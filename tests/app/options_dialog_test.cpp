// The options dialog: initialisation, OK's order of storing and checking with
// its three refusals, the report opened or created, the settings written or
// their failure shown, Cancel, and the editor "View" starts.

#include "app/options_dialog.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <set>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "scan/settings_file.h"
#include "tests/support/test_paths.h"

namespace zurn {
namespace {

namespace fs = std::filesystem;

class RecordingOptionsDialog : public TOptionsDialog {
 public:
  using TOptionsDialog::TOptionsDialog;
  std::vector<std::string> errors;
  std::vector<QStringList> started;  // program, then its arguments

 protected:
  void ShowError(const QString& text) override { errors.push_back(text.toStdString()); }
  bool StartProgram(const QString& program, const QStringList& arguments) override {
    started.push_back(QStringList{program} + arguments);
    return true;
  }
  // An opener and one editor are installed.
  QString FindProgram(const QString& name) const override {
    return name == QLatin1String("xdg-open") || name == QLatin1String("gedit")
               ? QStringLiteral("/usr/bin/") + name
               : QString();
  }
};

class OptionsDialogTest : public testing::Test {
 protected:
  OptionsDialogTest() {
    fs::create_directories(c / "reports");
    session.startup.settingsPath = c / "ZURNW.INI";
    session.options.reportPath = "C:\\REPORTS\\ZURNW.LOG";
  }

  std::unique_ptr<RecordingOptionsDialog> Open() {
    auto dialog = std::make_unique<RecordingOptionsDialog>(session, nullptr);
    dialog->show();
    return dialog;
  }
  static void Click(TOptionsDialog& dialog, int id) { dialog.button(id)->click(); }
  bool SettingsWritten() const { return fs::exists(session.startup.settingsPath); }

  test::TempDir c;
  ScanSession session{DosServices({{'C', c.path()}}, 'C')};
};

TEST_F(OptionsDialogTest, ShowsTheOptionsAndClosesAnOpenReport) {
  auto dialog = Open();
  for (int id : {kIdScanOnly, kIdDefaultMasks, kIdOnlyViruses, kIdSoundEffects}) {
    EXPECT_TRUE(dialog->button(id)->isChecked()) << id;
  }
  for (int id : {kIdScanAsk, kIdScanRemove, kIdOwnMask, kIdReportCheck, kIdFullReport}) {
    EXPECT_FALSE(dialog->button(id)->isChecked()) << id;
  }
  EXPECT_EQ(dialog->edit(kIdMaskBox)->text(), QStringLiteral("*.*"));
  EXPECT_FALSE(dialog->edit(kIdMaskBox)->isEnabled());
  EXPECT_EQ(dialog->edit(kIdReportPathBox)->text(), QStringLiteral("C:\\REPORTS\\ZURNW.LOG"));
  EXPECT_FALSE(dialog->edit(kIdReportPathBox)->isEnabled());
  EXPECT_TRUE(dialog->button(kIdView)->isEnabled());

  // The check boxes switch their boxes on and off.
  Click(*dialog, kIdReportCheck);
  EXPECT_TRUE(dialog->edit(kIdReportPathBox)->isEnabled());
  Click(*dialog, kIdOwnMask);
  EXPECT_TRUE(dialog->edit(kIdMaskBox)->isEnabled());
  Click(*dialog, kIdDefaultMasks);
  EXPECT_FALSE(dialog->edit(kIdMaskBox)->isEnabled());

  // A mode the dialog has no button for checks none; an enabled report is closed.
  session.options.scanMode = 5;
  session.options.reportEnabled = 1;
  session.options.fullReport = 1;
  ASSERT_TRUE(session.report.Open(c / "reports/ZURNW.LOG", false));
  dialog = Open();
  for (int id : {kIdScanOnly, kIdScanAsk, kIdScanRemove}) EXPECT_FALSE(dialog->button(id)->isChecked());
  EXPECT_TRUE(dialog->button(kIdFullReport)->isChecked());
  EXPECT_TRUE(dialog->edit(kIdReportPathBox)->isEnabled());
  EXPECT_FALSE(session.report.IsOpen());
}

TEST_F(OptionsDialogTest, OkStoresChecksAndSavesInOrder) {
  // A folder that exists, whose report path would not fit the settings file.
  const std::string longFolder(80, 'x');
  fs::create_directories(c / ("reports/" + longFolder));
  struct Case {
    const char* what;
    int mode;             // button of the scan mode
    bool ownMask;
    const char* mask;
    bool report;
    std::string path;
    const char* error;    // "" when OK gets through
    int focusId;
  } cases[] = {
      {"default masks discard any text", kIdScanAsk, false, "not a mask", false, "", "", 0},
      {"own mask in capitals", kIdScanRemove, true, "letter.do?", false, "", "", 0},
      {"two masks", kIdScanAsk, true, "*.doc *.xls", false, "", kInvalidMaskText, kIdMaskBox},
      {"13-character mask", kIdScanAsk, true, "abcdefgh.docx", false, "", kInvalidMaskText, kIdMaskBox},
      {"missing folder", kIdScanRemove, true, "*.xl?", true, "C:\\NOWHERE\\A.LOG", kInvalidReportPathText,
       kIdReportPathBox},
      {"longer than the settings file holds", kIdScanRemove, false, "", true,
       "C:\\REPORTS\\" + longFolder + "\\A.LOG", kInvalidReportPathText, kIdReportPathBox},
      {"no file name", kIdScanOnly, false, "", true, "C:\\REPORTS\\", kReportOpenFailedText,
       kIdReportPathBox},
      {"report created", kIdScanAsk, false, "", true, "c:\\reports\\run.log", "", 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    fs::remove(session.startup.settingsPath);
    session.options = ScanOptions{};
    session.options.reportPath = "C:\\REPORTS\\ZURNW.LOG";
    auto dialog = Open();
    QApplication::setActiveWindow(dialog.get());
    Click(*dialog, k.mode);
    Click(*dialog, k.ownMask ? kIdOwnMask : kIdDefaultMasks);
    dialog->edit(kIdMaskBox)->setText(QString::fromLatin1(k.mask));
    if (k.report) Click(*dialog, kIdReportCheck);
    dialog->edit(kIdReportPathBox)->setText(QString::fromStdString(k.path));
    Click(*dialog, kIdFullReport);
    Click(*dialog, kIdSoundEffects);  // off
    dialog->Ok();

    // Values before the failing check are stored, the later ones are not.
    EXPECT_EQ(session.options.scanMode, k.mode - kIdScanOnly);
    EXPECT_EQ(session.options.useOwnMask, k.ownMask ? 1 : 0);
    const bool passed = std::string(k.error).empty();
    if (passed) {
      EXPECT_TRUE(dialog->errors.empty());
      EXPECT_FALSE(dialog->isVisible());
      EXPECT_EQ(dialog->result(), QDialog::Accepted);
      EXPECT_EQ(session.options.fullReport, 1);
      EXPECT_EQ(session.options.soundEffects, 0);
      ASSERT_TRUE(SettingsWritten());
      const std::string bytes = test::ReadFile(session.startup.settingsPath);
      ASSERT_EQ(bytes.size(), kSettingsRecordSize);
      EXPECT_EQ(static_cast<uint8_t>(bytes[2]), session.options.scanMode);
      EXPECT_EQ(bytes.substr(kSettingsMaskOffset, session.options.ownMask.size()), session.options.ownMask);
    } else {
      EXPECT_EQ(dialog->errors, std::vector<std::string>{k.error});
      EXPECT_TRUE(dialog->isVisible());
      EXPECT_FALSE(SettingsWritten());
      EXPECT_EQ(session.options.fullReport, 0);
      EXPECT_EQ(QApplication::focusWidget(), dialog->control(k.focusId));
    }
    if (k.ownMask && std::string(k.error) != kInvalidMaskText) {
      EXPECT_EQ(session.options.ownMask, QString::fromLatin1(k.mask).toUpper().toStdString());
    } else {
      EXPECT_EQ(session.options.ownMask, "*.*");
    }
    if (k.report && std::string(k.error) != kInvalidMaskText) {
      EXPECT_EQ(session.options.reportEnabled, 1);
    }
  }
  // The last case opened its report under the name in capitals.
  EXPECT_EQ(session.options.reportPath, "C:\\REPORTS\\RUN.LOG");
  EXPECT_TRUE(session.report.IsOpen());
  EXPECT_EQ(session.startup.lastOpenedReportPath, "C:\\REPORTS\\RUN.LOG");
}

// An installed program's default report lies in a state folder made only
// when the report is turned on; a settings file that can not be written is
// said, and the options still hold for the session.
TEST_F(OptionsDialogTest, DefaultReportFolderIsMadeAndAFailedSaveIsShown) {
  session.startup.reportBase = c / "state";
  session.startup.defaultReportPath = "C:\\STATE\\ZURN\\ZURNW.LOG";
  session.options.reportPath = session.startup.defaultReportPath;
  session.startup.settingsPath = c / "no-such-folder/ZURNW.INI";
  auto dialog = Open();
  Click(*dialog, kIdReportCheck);
  Click(*dialog, kIdScanRemove);
  dialog->Ok();
  EXPECT_EQ(dialog->errors, std::vector<std::string>{kSettingsSaveFailedText});
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  EXPECT_EQ(session.options.scanMode, 2);
  EXPECT_TRUE(session.report.IsOpen());
  EXPECT_TRUE(fs::is_regular_file(c / "state/zurn/ZURNW.LOG"));
}

TEST_F(OptionsDialogTest, SamePathAppendsANewPathStartsAfreshCancelRestores) {
  const std::string first = c / "reports/ZURNW.LOG";
  const std::string second = c / "reports/OTHER.LOG";
  std::ofstream(second) << "old run\r\n";
  session.options.reportEnabled = 1;
  // OK with a path, then a line written where the report went.
  auto okWith = [&](const char* dosPath, const std::string& host, const char* line) {
    auto dialog = Open();
    dialog->edit(kIdReportPathBox)->setText(QString::fromLatin1(dosPath));
    dialog->Ok();
    ASSERT_TRUE(dialog->errors.empty());
    ASSERT_TRUE(session.report.IsOpen());
    session.report.Close();
    std::ofstream(host, std::ios::app) << line;
  };
  okWith("C:\\REPORTS\\ZURNW.LOG", first, "one");
  okWith("C:\\REPORTS\\ZURNW.LOG", first, "two");
  const std::string twice = test::ReadFile(first);
  EXPECT_NE(twice.find("one"), std::string::npos) << "the second OK appended";
  EXPECT_NE(twice.find("two"), std::string::npos);
  okWith("C:\\REPORTS\\OTHER.LOG", second, "three");
  EXPECT_EQ(test::ReadFile(second).find("old run"), std::string::npos) << "a new path is created afresh";

  // The report is open again; the dialog closes it, and Cancel reopens it
  // for appending, with the options the dialog found, even after OK refused
  // a path (OK stores what it has read before a refusal).
  ASSERT_TRUE(session.report.Open(second, true));
  const ScanOptions before = session.options;
  for (const char* typed : {"C:\\REPORTS\\CHANGED.LOG", "C:\\NO\\SUCH\\FOLDER\\X.LOG"}) {
    SCOPED_TRACE(typed);
    auto dialog = Open();
    EXPECT_FALSE(session.report.IsOpen());
    dialog->edit(kIdReportPathBox)->setText(QString::fromLatin1(typed));
    Click(*dialog, kIdScanRemove);
    if (std::string(typed).find("NO") != std::string::npos) {
      dialog->Ok();
      ASSERT_EQ(dialog->errors.size(), 1u);
    }
    Click(*dialog, kIdCancel);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(session.report.IsOpen());
    EXPECT_EQ(session.options.reportPath, before.reportPath);
    EXPECT_EQ(session.options.reportEnabled, 1);
    EXPECT_EQ(session.options.scanMode, before.scanMode);
    EXPECT_EQ(session.startup.lastOpenedReportPath, "C:\\REPORTS\\OTHER.LOG");
  }
  session.report.WriteRunSeparator();
  session.report.Close();
  EXPECT_NE(test::ReadFile(second).find("three"), std::string::npos) << "the session's earlier runs stay";
}

TEST_F(OptionsDialogTest, ViewStartsAnEditorWithThePathAsOneArgument) {
  std::ofstream(c / "reports/ZURNW.LOG") << "report";
  auto dialog = Open();
  Click(*dialog, kIdView);  // the DOS path of the box, as the host names the file
  dialog->edit(kIdReportPathBox)->clear();
  Click(*dialog, kIdView);
  const QString host = QString::fromStdString(c / "reports/ZURNW.LOG");
  EXPECT_EQ(dialog->started, (std::vector<QStringList>{{"/usr/bin/xdg-open", host}, {"/usr/bin/gedit"}}));

  // Resolution: an existing file goes to the desktop's opener, a missing one
  // or none to the first installed editor.
  auto installed = [](QStringList names) {
    return [names](const QString& name) {
      return names.contains(name) ? QStringLiteral("/usr/bin/") + name : QString();
    };
  };
  struct Case {
    std::string path;
    bool exists;
    std::function<QString(const QString&)> find;
    QStringList expected;  // program then arguments; empty: nothing to start
  } cases[] = {
      {"/tmp/a b;rm x.log", true, installed({"xdg-open", "gedit"}),
       {"/usr/bin/xdg-open", "/tmp/a b;rm x.log"}},
      {"/tmp/new.log", false, installed({"xdg-open", "mousepad"}), {"/usr/bin/mousepad", "/tmp/new.log"}},
      {"", false, installed({"xdg-open", "kwrite", "mousepad"}), {"/usr/bin/kwrite"}},
      {"/tmp/a.log", true, installed({"gedit"}), {"/usr/bin/gedit", "/tmp/a.log"}},
      {"/tmp/a.log", false, installed({"xdg-open"}), {}},
  };
  for (const Case& k : cases) {
    const auto launch = ResolveEditor(k.path, k.exists, k.find);
    const QStringList got = launch ? QStringList{launch->program} + launch->arguments : QStringList{};
    EXPECT_EQ(got, k.expected) << k.path;
  }
}

// No opener and no editor: the user is told what to install, nothing starts.
class NoEditorOptionsDialog : public RecordingOptionsDialog {
 public:
  using RecordingOptionsDialog::RecordingOptionsDialog;

 protected:
  QString FindProgram(const QString&) const override { return {}; }
};

TEST_F(OptionsDialogTest, ViewWithoutAnyEditorSaysWhatToInstall) {
  std::ofstream(c / "reports/ZURNW.LOG") << "report";
  NoEditorOptionsDialog dialog(session, nullptr);
  Click(dialog, kIdView);
  EXPECT_TRUE(dialog.started.empty());
  ASSERT_EQ(dialog.errors.size(), 1u);
  EXPECT_EQ(dialog.errors[0], kNoViewerText);
  EXPECT_NE(dialog.errors[0].find("Install a text editor"), std::string::npos);
}

// Every choice has its own Alt letter, and Tab reaches every control, the
// report kind included (of a radio pair Tab stops on the chosen one).
TEST_F(OptionsDialogTest, MnemonicsAreUniqueAndTabReachesEveryControl) {
  session.options.reportEnabled = 1;
  session.options.useOwnMask = 1;
  auto dialog = Open();
  QApplication::setActiveWindow(dialog.get());
  std::set<QChar> letters;
  for (int id : {kIdScanOnly, kIdScanAsk, kIdScanRemove, kIdDefaultMasks, kIdOwnMask, kIdReportCheck, kIdView,
                 kIdFullReport, kIdOnlyViruses, kIdSoundEffects}) {
    const QString text = dialog->button(id)->text();
    const qsizetype amp = text.indexOf(QLatin1Char('&'));
    ASSERT_GE(amp, 0) << text.toStdString();
    EXPECT_TRUE(letters.insert(text.at(amp + 1).toLower()).second) << text.toStdString();
  }
  // Alt and the letter chooses "Only viruses".
  dialog->button(kIdFullReport)->setChecked(true);
  QTest::keyClick(dialog->windowHandle(), Qt::Key_I, Qt::AltModifier);
  // A mnemonic clicks its button a moment later.
  EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->button(kIdOnlyViruses)->isChecked(); }, 2000));

  std::set<int> reached;
  dialog->control(kIdScanOnly)->setFocus(Qt::TabFocusReason);
  for (int i = 0; i < 40; ++i) {
    for (int id : {kIdScanOnly, kIdScanAsk, kIdScanRemove, kIdDefaultMasks, kIdOwnMask, kIdMaskBox, kIdReportCheck,
                   kIdReportPathBox, kIdView, kIdFullReport, kIdOnlyViruses, kIdSoundEffects, kIdOk, kIdCancel}) {
      if (dialog->control(id) == QApplication::focusWidget()) reached.insert(id);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  for (int id : {kIdMaskBox, kIdReportCheck, kIdReportPathBox, kIdView, kIdSoundEffects, kIdOk, kIdCancel}) {
    EXPECT_TRUE(reached.count(id)) << id;
  }
  EXPECT_TRUE(reached.count(kIdFullReport) || reached.count(kIdOnlyViruses));
  EXPECT_TRUE(reached.count(kIdScanOnly) || reached.count(kIdScanAsk) || reached.count(kIdScanRemove));
  EXPECT_TRUE(reached.count(kIdDefaultMasks) || reached.count(kIdOwnMask));
}

}  // namespace
}  // namespace zurn
