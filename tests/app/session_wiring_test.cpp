// The window on the real scan control: a scan stopped by the user (OK ends
// it, Cancel goes on) and the quiet single-file check with each answer. The
// documents are the scan tests' marker documents, checked by their engine.

#include "app/session_wiring.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <deque>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>

#include "app/result_list.h"
#include "app/shown_name.h"
#include "app/target_browser.h"
#include "app/virus_found_dialogs.h"
#include "tests/scan/scan_fixture.h"

namespace zurn {
namespace {

namespace fs = std::filesystem;

// Answers each modal dialog as it comes up: message boxes by their standard
// button, virus questions by a control id.
class ModalAnswerer {
 public:
  explicit ModalAnswerer(std::deque<int> answers) : answers_(std::move(answers)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Answer(); });
    timer_.start(5);
  }
  std::vector<std::string> seen;  // captions or texts of what was answered
  size_t left() const { return answers_.size(); }

 private:
  void Answer() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible()) return;
    // Past the script every question is answered No, so a test never hangs.
    const bool scripted = !answers_.empty();
    const int answer = scripted ? answers_.front() : kUnscripted;
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      seen.push_back(box->text().toStdString());
      if (scripted) answers_.pop_front();
      box->button(scripted ? static_cast<QMessageBox::StandardButton>(answer) : QMessageBox::Cancel)->click();
    } else if (auto* question = qobject_cast<VirusQuestionDialog*>(modal)) {
      seen.push_back(modal->windowTitle().toStdString());
      if (scripted) answers_.pop_front();
      qobject_cast<QPushButton*>(question->control(scripted ? answer : kIdNo))->click();
    }
  }
  static constexpr int kUnscripted = -1;
  std::deque<int> answers_;
  QTimer timer_;
};

class SessionWiringTest : public testing::Test {
 protected:
  SessionWiringTest() {
    fs::create_directories(c / "docs/sub");
    for (const char* name : {"docs/a.doc", "docs/b.doc", "docs/sub/c.doc"}) Write(name, "DOC clean");
    session.engine = test::MarkerEngine();
    session.runState.pathBuffer = "C:\\";
    session.startup.targetPath = std::string("C:\\") + kTargetSuffix;
  }
  void Write(const std::string& relative, const std::string& bytes) {
    std::ofstream(c / relative, std::ios::binary) << bytes;
  }
  std::string Read(const std::string& relative) const {
    std::ifstream in(c / relative, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::unique_ptr<TScanWindow> MakeWindow() {
    auto made = std::make_unique<TScanWindow>(
        ScanWindowBindings{session.options, session.startup, session.stats, session.runState, session.dos},
        SessionHooks(session, window));
    window = made.get();
    ObserveScan(session, window);
    return made;
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (int i = 0; i < window->resultList()->count(); ++i) {
      lines.push_back(window->resultList()->item(i)->text().toStdString());
    }
    return lines;
  }

  test::TempDir c;
  ScanSession session{DosServices({{'C', c.path()}}, 'C')};
  TScanWindow* window = nullptr;
};

TEST_F(SessionWiringTest, StopRequestAnsweredOkEndsTheScanCancelGoesOn) {
  for (bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    session.stats = {};
    auto owner = MakeWindow();
    owner->show();
    owner->targetPathBox()->setText(QStringLiteral("c:\\docs"));
    // Esc pressed before the run: the first poll takes it as a stop request.
    QCoreApplication::postEvent(window->startButton(),
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    ModalAnswerer answerer({ok ? QMessageBox::Ok : QMessageBox::Cancel});
    window->Command(kCmdStartScan);

    EXPECT_EQ(answerer.seen, std::vector<std::string>{"Abort current scanning?"});
    EXPECT_EQ(window->resultsShown, 1);
    EXPECT_FALSE(window->targetBrowser()->isEnabled());
    const std::vector<std::string> lines = Lines();
    ASSERT_FALSE(lines.empty());
    const bool interrupted =
        std::find(lines.begin(), lines.end(), "     Scanning interrupted by user!") != lines.end();
    EXPECT_EQ(interrupted, ok);
    EXPECT_EQ(window->restartButton()->isVisibleTo(window), ok);
    EXPECT_EQ(window->continueButton()->isVisibleTo(window), !ok);
    EXPECT_FALSE(window->stopButton()->isVisibleTo(window));
    if (!ok) {
      EXPECT_EQ(session.stats.filesScanned, 3u);
    }
    EXPECT_LT(session.stats.filesScanned, ok ? 3u : 4u);

    // Leaving the results: idle again, the browser given back, the target kept.
    window->Command(kCmdLeaveResults);
    EXPECT_EQ(window->resultsShown, 0);
    EXPECT_EQ(window->scanning, 0);
    EXPECT_TRUE(window->targetBrowser()->isEnabled());
    EXPECT_EQ(window->targetPathBox()->text(), QStringLiteral("c:\\docs"));
    EXPECT_EQ(session.dos.CurrentDirectory(2), "");  // the run put the drive back
    owner->hide();
  }
}

TEST_F(SessionWiringTest, QuietCheckWithEachAnswer) {
  struct Case {
    const char* what;
    const char* before;
    std::deque<int> answers;
    bool exists;
    const char* content;
    std::vector<std::string> questions;
  } cases[] = {
      // A removal the re-check confirms ends there: no question about deleting a good file.
      {"removed", "DOC VIRUS", {kIdYes}, true, "DOC vIRUS", {"MACRO VIRUS FOUND!"}},
      {"keep", "DOC VIRUS", {kIdNo}, true, "DOC VIRUS", {"MACRO VIRUS FOUND!"}},
      // Found clean: the caller named a virus, so deleting is still offered.
      {"clean, kept", "DOC clean", {kIdNo}, true, "DOC clean", {"VIRUS FOUND!"}},
      {"clean, deleted", "DOC clean", {kIdYes}, false, "", {"VIRUS FOUND!"}},
  };
  session.startup.interactive = 0;
  session.startup.quietVirusName = "Test.Word6.A";
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Write("docs/infected.doc", k.before);
    auto owner = MakeWindow();
    ModalAnswerer answerer(k.answers);
    EXPECT_EQ(RunQuietCheck(session, *window, "C:\\DOCS\\INFECTED.DOC"), 0);
    EXPECT_EQ(answerer.left(), 0u);
    EXPECT_EQ(answerer.seen, k.questions);
    EXPECT_FALSE(window->isVisible());  // the main window is never shown
    EXPECT_EQ(fs::exists(c / "docs/infected.doc"), k.exists);
    if (k.exists) {
      EXPECT_EQ(Read("docs/infected.doc"), k.content);
    }
  }
}

// A tree with a link, a FIFO, a locked file, a hidden folder and a virus in a
// subfolder: a line with its reason for each entry passed over, in the list and
// the report, counted; every line about a file knows its host path.
TEST_F(SessionWiringTest, EntriesPassedOverAreListedReportedAndCountedWithTheirPaths) {
  fs::create_directories(c / "tree/sub");
  fs::create_directories(c / "tree/.cache");
  Write("tree/sub/v.doc", "DOC VIRUS");
  Write("tree/locked.doc", "DOC clean");
  fs::create_symlink("sub/v.doc", c / "tree/link.doc");
  ASSERT_EQ(mkfifo((c / "tree/pipe.doc").c_str(), 0644), 0);
  const int fd = open((c / "tree/locked.doc").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  session.options.reportEnabled = 1;
  session.options.reportPath = "C:\\REPORT.TXT";

  auto owner = MakeWindow();
  owner->show();
  owner->targetPathBox()->setText(QStringLiteral("c:\\tree"));
  ModalAnswerer answerer({QMessageBox::Ok});
  window->Command(kCmdStartScan);
  close(fd);
  session.report.Close();

  const std::string tree = (fs::path(c.path()) / "tree").string();
  struct Expected {
    std::string hostPath, text;
  } expected[] = {
      {tree + "/link.doc", "\t - Not checked: symbolic link (not followed)"},
      {tree + "/locked.doc", "\t - Not checked: "},
      {tree + "/pipe.doc", "\t - Not checked: not a regular file"},
      {tree + "/.cache", "\t - Not checked: folder name begins with '.'"},
      {tree + "/sub/v.doc", "\t - virus found !"},
  };
  const std::vector<std::string> lines = Lines();
  TResultList* list = window->resultList();
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.hostPath);
    int row = -1;
    for (int i = 0; i < list->count(); ++i) {
      if (list->HostPath(i) == e.hostPath) {
        row = i;
        break;
      }
    }
    ASSERT_GE(row, 0);
    EXPECT_NE(lines[static_cast<size_t>(row)].find(e.text), std::string::npos) << lines[static_cast<size_t>(row)];
    // The tool tip: the line, then the whole path of its file.
    EXPECT_TRUE(list->ToolTip(row).endsWith(QLatin1Char('\n') + QString::fromStdString(e.hostPath)));
  }
  EXPECT_EQ(session.stats.notChecked, 4u);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "     Not checked: 4 files or folders."), lines.end());
  // The virus's second line belongs to the same file; the closing lines to none.
  for (int i = 0; i < list->count(); ++i) {
    if (lines[static_cast<size_t>(i)].starts_with("\t\"")) {
      EXPECT_EQ(list->HostPath(i), tree + "/sub/v.doc");
    }
    if (lines[static_cast<size_t>(i)].starts_with("     ")) {
      EXPECT_EQ(list->HostPath(i), "");
    }
  }
  const std::string report = Read("REPORT.TXT");
  for (const Expected& e : expected) {
    if (e.text.find("Not checked") == std::string::npos) continue;
    EXPECT_NE(report.find("\r\n  " + e.hostPath + " - Not checked: "), std::string::npos) << e.hostPath;
  }
}

TEST_F(SessionWiringTest, TheVirusQuestionShowsTheFolderAndTheWholePath) {
  fs::create_directories(c / "one");
  fs::create_directories(c / "two");
  Write("one/v.doc", "DOC VIRUS");
  Write("two/v.doc", "DOC VIRUS");
  session.options.scanMode = 1;
  auto owner = MakeWindow();
  owner->show();
  owner->targetPathBox()->setText(QStringLiteral("c:\\"));
  std::vector<std::pair<QString, QString>> asked;  // folder line, name tool tip
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* question = qobject_cast<VirusQuestionDialog*>(modal)) {
      asked.emplace_back(static_cast<QLineEdit*>(question->control(kIdFolder))->text(),
                         question->control(kIdFileName)->toolTip());
      qobject_cast<QPushButton*>(question->control(kIdNo))->click();
    } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      box->button(QMessageBox::Ok)->click();
    }
  });
  timer.start(5);
  window->Command(kCmdStartScan);
  const fs::path root(c.path());
  ASSERT_EQ(asked.size(), 2u);
  // The folder line keeps the folder's end when it has to be shortened.
  EXPECT_TRUE(asked[0].first == QString::fromStdString((root / "one").string()) ||
              (asked[0].first.endsWith(QStringLiteral("/one")) && asked[0].first.contains(QChar(0x2026))))
      << asked[0].first.toStdString();
  EXPECT_EQ(asked[0].second, QString::fromStdString((root / "one/v.doc").string()));
  EXPECT_EQ(asked[1].second, QString::fromStdString((root / "two/v.doc").string()));
}

TEST_F(SessionWiringTest, AFolderFromTheCommandLineIsTheTargetShown) {
  auto owner = MakeWindow();
  const fs::path saved = fs::current_path();
  fs::current_path(c / "docs");
  const bool relative = ShowStartFolder(*window, "sub/");
  fs::current_path(saved);
  EXPECT_TRUE(relative);
  EXPECT_EQ(window->targetPathBox()->text(), QStringLiteral("c:\\docs\\sub"));
  EXPECT_TRUE(ShowStartFolder(*window, c / "docs/sub/.."));
  EXPECT_EQ(window->targetPathBox()->text(), QStringLiteral("c:\\docs"));
  EXPECT_FALSE(ShowStartFolder(*window, c / "missing"));
  EXPECT_EQ(window->targetPathBox()->text(), QStringLiteral("c:\\docs"));
}

}  // namespace
}  // namespace zurn
