// The status area, the question before writing, and the run on its own
// thread: progress, cancel, and closing the window while it works.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QTest>
#include <QToolButton>
#include <atomic>
#include <filesystem>
#include <functional>

#include "core/utf.h"
#include "relocation/references/csv_encoding.h"
#include "relocation/run/adjustment_run.h"
#include "relocation/run/run_texts.h"
#include "tests/support/test_files.h"
#include "tests/ui/fake_dialogs.h"
#include "tests/ui/qt_text.h"
#include "ui/level_edit.h"
#include "ui/path_edit.h"
#include "ui/status_area.h"
#include "ui/unit1.h"

namespace picrelink::ui::test {
namespace {

namespace fs = std::filesystem;
using picrelink::test::ListNames;
using picrelink::test::ReadBytes;
using picrelink::test::TempDir;
using picrelink::test::Utf16FileBytes;
using picrelink::test::WriteBytes;

// Drives the main window against files laid out in a temporary folder beside the program, with
// fake dialogs that record the boxes it would show. Each test writes a UTF-16 CSV whose rows name
// pictures under D:\old\pics\item, may lay some of those pictures out, then makes or shows the
// form and waits for the status census before reading the status area. A RunGate hook, passed in
// through the window settings, can hold the worker at its first progress piece, so a run or a
// restore can be watched and stopped in its middle. Fresh() renews the folder, the dialogs and the
// gate between the cases of a table. kWaitMs bounds each polling wait for the census or the
// worker.
constexpr int kWaitMs = 30000;

// A listing whose descriptions name the pictures, one row each.
std::u16string CsvNaming(const std::vector<std::u16string>& pictures) {
  // The header row comes first; every picture then adds one CRLF-ended row.
  std::u16string text = u"标题,宝贝描述\r\n";
  for (const std::u16string& picture : pictures) {
    // Quotes inside the second field are doubled, as CSV requires, so the whole img tag stays one
    // field; for D:\old\pics\item\0.jpg the field reads "<p>说明文字</p><img
    // src=""D:\old\pics\item\0.jpg"">".
    text += u"\"商品\",\"<p>说明文字</p><img src=\"\"" + picture + u"\"\">\"\r\n";
  }
  return text;
}

// Numbers the pictures from zero, so Pictures(3) gives 0.jpg, 1.jpg and 2.jpg, all with the prefix
// D:\old\pics that later tests expect back as the named folder.
std::vector<std::u16string> Pictures(int count) {
  std::vector<std::u16string> pictures;
  for (int i = 0; i < count; ++i) {
    pictures.push_back(u"D:\\old\\pics\\item\\" + FromUtf8(std::to_string(i)) + u".jpg");
  }
  return pictures;
}

// Where start-up proposes the pictures of Pictures(): beside the CSV.
void WritePictures(const fs::path& folder, int count) {
  // The pictures go under pics/item below the CSV's folder, which is the same tail below D:\old as
  // in the references.
  fs::create_directories(folder / "pics" / "item");
  for (int i = 0; i < count; ++i) {
    // Only the first count pictures are written, so WritePictures(d, 1) against Pictures(3) leaves
    // 1.jpg and 2.jpg missing.
    WriteBytes(folder / "pics" / "item" / (std::to_string(i) + ".jpg"), "jpg");
  }
}

// When armed, holds the run at its first piece until released, or for a
// while.
struct RunGate {
  // Released by the hook once the worker reaches its first piece; tests poll available() and never
  // acquire it.
  QSemaphore entered;
  // Released by the test to let the held worker go on.
  QSemaphore release;
  // Arms the gate; a test sets it just before the job it means to catch.
  std::atomic<bool> first{false};
  // The longest the worker is held; 200 in the closing test, so a run held with no release goes on
  // by itself.
  std::atomic<int> holdMs{10000};

  // The lambda captures this, so the gate must outlive every form holding the hook; each form here
  // is local to its case and is gone before Fresh() replaces the gate.
  std::function<void()> Hook() {
    return [this] {
      // exchange(false) reads and disarms in one step, so only one piece waits per arming, and a
      // disarmed gate lets every piece pass at once.
      if (!first.exchange(false)) return;
      entered.release();
      // The timed acquire keeps the worker from hanging when no release ever comes.
      release.tryAcquire(1, holdMs);
    };
  }
};

class WindowStatusTest : public testing::Test {
 protected:
  // Every form gets the fixture's dialogs, the current folder of dir and the gate's hook.
  std::unique_ptr<TForm1> MakeForm(Language language = Language::English) {
    WindowSettings settings = WindowSettingsFor(language);
    // A zero delay makes the progress bar and cancel button appear as soon as a job runs, which
    // StopHeldJob checks.
    settings.progressDelayMs = 0;
    // Many pieces, so that a run can be caught in its middle.
    settings.runBufferUnits = 64;
    settings.runProgressHook = gate->Hook();
    // The folder lambda reads dir on each call, so it follows the fixture's current folder.
    auto form = std::make_unique<TForm1>(
        dialogs, [this] { return dir->Folder(); }, settings);
    // Hands the start button to the fake dialogs; the tests later read startButtonEnabled from the
    // boxes they recorded.
    dialogs.startButton = form->cxButton30;
    return form;
  }

  // Shown and activated, so key clicks such as Escape reach the window.
  std::unique_ptr<TForm1> ShowForm() {
    auto form = MakeForm();
    form->show();
    QApplication::setActiveWindow(form.get());
    // EXPECT, not ASSERT, since ASSERT can only be used in a function returning void.
    EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
    return form;
  }

  // The status once the census of the values is in.
  static QString StatusOf(const TForm1& form) {
    // qWaitFor runs the event loop while it polls, which is what lets the census come in at all.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form.StatusPending(); }, kWaitMs));
    return form.statusArea->Text();
  }

  static void WaitForTheEnd(const TForm1& form) {
    // Starting() stays true from the click until the job and its boxes are done.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.Starting(); }, kWaitMs));
  }

  // How a job that holds at its first piece (a run, a restore) is ended.
  enum class Stop { None, CancelButton, Escape };
  // While the job holds at its first piece the window goes on, greys the
  // start button and shows the progress and 取消; the job is then stopped as
  // asked, let go, and the window is back with no error.
  void StopHeldJob(TForm1& form, Stop stop) {
    // Polled instead of acquired, so the count stays as the hook left it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate->entered.available() > 0; }, kWaitMs));
    EXPECT_TRUE(form.Starting());
    EXPECT_FALSE(form.cxButton30->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.statusArea->CancelButton()->isVisibleTo(&form); },
                                kWaitMs));
    EXPECT_TRUE(form.statusArea->ProgressBar()->isVisibleTo(&form));
    if (stop == Stop::CancelButton) {
      QTest::mouseClick(form.statusArea->CancelButton(), Qt::LeftButton);
    } else if (stop == Stop::Escape) {
      QTest::keyClick(&form, Qt::Key_Escape);
    }
    // The cancel is given before the release, so the worker sees it as soon as it goes on; with
    // Stop::None it just runs to the end.
    gate->release.release();
    WaitForTheEnd(form);

    EXPECT_TRUE(form.cxButton30->isEnabled());
    EXPECT_FALSE(form.statusArea->ProgressBar()->isVisibleTo(&form));
    EXPECT_TRUE(dialogs.errors.empty());
  }

  fs::path CsvPath() const { return dir->path() / "goods.csv"; }
  void WriteCsv(const std::vector<std::u16string>& pictures) {
    WriteBytes(CsvPath(), Utf16FileBytes(CsvNaming(pictures)));
  }

  // A new folder beside the program, new dialogs and a new gate, for the
  // next case of a table.
  void Fresh() {
    // A new folder, new dialogs and a new gate, so nothing recorded or armed in one case reaches
    // the next.
    dir = std::make_unique<TempDir>();
    dialogs = FakeDialogs();
    gate = std::make_unique<RunGate>();
  }

  std::unique_ptr<TempDir> dir = std::make_unique<TempDir>();
  FakeDialogs dialogs;
  std::unique_ptr<RunGate> gate = std::make_unique<RunGate>();
};

TEST_F(WindowStatusTest, TheLongestStatusIsShownInWholeLinesAndWhollyInItsTooltipAndDetails) {
  // Three CSVs beside the program and pictures missing: two long lines.
  WriteCsv(Pictures(40));
  // Long names make the line that lists the other CSVs wider than the label.
  for (const char* name : {"goods - spring 2026 new arrivals with detail pictures.csv",
                           "goods - summer 2026 new arrivals with detail pictures.csv"}) {
    WriteBytes(dir->path() / name, Utf16FileBytes(CsvNaming(Pictures(1))));
  }
  WritePictures(dir->path(), 30);
  auto form = ShowForm();
  const QString whole = StatusOf(*form);
  ASSERT_TRUE(whole.contains(u'\n')) << whole.toStdString();
  StatusArea& area = *form->statusArea;
  const QString shown = area.ShownText();
  const QStringList lines = shown.split(u'\n');
  EXPECT_LE(lines.size(), area.Lines());
  const QFontMetrics metrics(area.Label()->font());
  for (const QString& line : lines) {
    // Each shown line must fit the label's content width in pixels.
    EXPECT_LE(metrics.horizontalAdvance(line), area.Label()->contentsRect().width())
        << line.toStdString();
  }
  // The label is tall enough for all of its Lines() lines.
  EXPECT_GE(area.Label()->height(), area.Lines() * metrics.lineSpacing());
  // The label's bottom must lie inside the window.
  EXPECT_LE(area.geometry().top() + area.Label()->geometry().bottom(), form->height());
  // The start of every line of the status is seen; what is cut ends in "…".
  const QStringList wholeLines = whole.split(u'\n');
  // Each whole line must start its shown line with its first eight characters; once the shown
  // lines run out, the last of them must end in the ellipsis.
  for (qsizetype i = 0; i < wholeLines.size(); ++i) {
    if (i >= lines.size()) {
      EXPECT_TRUE(shown.endsWith(QStringLiteral("…"))) << shown.toStdString();
      break;
    }
    EXPECT_TRUE(lines[i].startsWith(wholeLines[i].left(8))) << lines[i].toStdString();
    if (lines[i] != wholeLines[i]) {
      EXPECT_TRUE(lines[i].endsWith(QStringLiteral("…")));
    }
  }
  // The tooltip holds the whole status and the details begin with it.
  EXPECT_EQ(area.Label()->toolTip(), whole);
  EXPECT_TRUE(area.Details().startsWith(whole));
  EXPECT_TRUE(area.DetailsButton()->isVisible());
}

TEST_F(WindowStatusTest, TellsWhatTheCensusFoundOrWhyThereIsNone) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> lay;  // what lies beside the program
    std::u16string expected;                   // a part of the status
  };
  const Case cases[] = {
      {"no CSV", [](const fs::path&) {}, u"No CSV file beside the program"},
      {"a UTF-8 CSV",
       [](const fs::path& d) {
         // Raw UTF-8 bytes, not UTF-16, so the status carries the advice for that encoding.
         WriteBytes(d / "goods.csv", "标题,宝贝描述\r\n商品,<p>说明</p>\r\n");
       },
       FromUtf8(EncodingAdviceEnglish(CsvEncoding::Utf8))},
      {"no reference",
       [](const fs::path& d) {
         // UTF-16, but no img tag, so there is nothing to count.
         WriteBytes(d / "goods.csv", Utf16FileBytes(u"标题,宝贝描述\r\n商品,<p>说明</p>\r\n"));
       },
       u"The CSV holds no picture reference"},
      {"several CSVs",
       [](const fs::path& d) {
         WriteBytes(d / "goods.csv", Utf16FileBytes(CsvNaming(Pictures(1))));
         WriteBytes(d / "other.csv", Utf16FileBytes(CsvNaming(Pictures(1))));
       },
       u"There are 2 CSV files beside the program; using \"goods.csv\" (others: other.csv).\n"
       u"The CSV holds 1 picture references"},
      {"the new folder missing",
       [](const fs::path& d) {
         // Three references but no pics folder at all.
         WriteBytes(d / "goods.csv", Utf16FileBytes(CsvNaming(Pictures(3))));
       },
       u"pics\" does not exist."},
      {"pictures missing",
       [](const fs::path& d) {
         WriteBytes(d / "goods.csv", Utf16FileBytes(CsvNaming(Pictures(3))));
         WritePictures(d, 1);
       },
       u"The CSV holds 3 picture references (path 3, URL 0) to 1 folder; in the new folder 1 "
       u"found, 2 missing."},
      {"a CSV that cannot be read",
       [](const fs::path& d) { fs::create_symlink(d / "absent", d / "goods.csv"); },
       u"Cannot open file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has its own folder and dialogs, apart from the fixture's, and its form is never
    // shown.
    TempDir beside;
    c.lay(beside.path());
    FakeDialogs fresh;
    auto form = std::make_unique<TForm1>(
        fresh, [&] { return beside.Folder(); }, WindowSettingsFor(Language::English));

    const QString status = StatusOf(*form);

    EXPECT_TRUE(status.contains(Q(c.expected))) << status.toStdString();
    EXPECT_TRUE(form->statusArea->DetailsButton()->isVisibleTo(form.get()));
    // The values are those of start-up all the same.
    EXPECT_EQ(form->btn3->text().isEmpty(), false);
  }
}

// Start-up takes goods.csv with 1 reference while other.csv holds 2.
TEST_F(WindowStatusTest, OtherCsvsAreToldOnlyWhileTheCsvIsTheOneStartUpTook) {
  WriteCsv(Pictures(1));
  WriteBytes(dir->path() / "other.csv", Utf16FileBytes(CsvNaming(Pictures(2))));
  auto form = ShowForm();
  ASSERT_TRUE(StatusOf(*form).startsWith(QStringLiteral("There are 2 CSV files")));

  dialogs.csvAnswer = Q(dir->File("other.csv"));
  // The fake browse answers with other.csv.
  QTest::mouseClick(form->btn1->BrowseButton(), Qt::LeftButton);

  const QString status = StatusOf(*form);
  // The status now starts with the count of other.csv and no longer names the other CSVs.
  EXPECT_TRUE(status.startsWith(QStringLiteral("The CSV holds 2 picture references")))
      << status.toStdString();
}

TEST_F(WindowStatusTest, DetailsListTheFoldersAndTheMissingPictures) {
  // 3 references, but only 0.jpg is laid out.
  WriteCsv(Pictures(3));
  WritePictures(dir->path(), 1);
  auto form = ShowForm();
  const QString status = StatusOf(*form);

  QTest::mouseClick(form->statusArea->DetailsButton(), Qt::LeftButton);

  ASSERT_EQ(dialogs.details.size(), 1u);
  const QString& details = dialogs.details[0];
  EXPECT_TRUE(details.startsWith(status + u'\n')) << details.toStdString();
  // The details list D:\old\pics with its 3 references.
  EXPECT_TRUE(details.contains(QStringLiteral("* D:\\old\\pics    3"))) << details.toStdString();
  EXPECT_TRUE(details.contains(QStringLiteral("Missing pictures:\n")));
  EXPECT_TRUE(details.contains(QStringLiteral("1.jpg\n")));
  EXPECT_TRUE(details.contains(QStringLiteral("2.jpg\n")));
  // 0.jpg exists, so it is not among the missing.
  EXPECT_FALSE(details.contains(QStringLiteral("0.jpg\n")));
}

TEST_F(WindowStatusTest, AnEditTakesTheStatusAnewOnceTheKeysRest) {
  WriteCsv(Pictures(2));
  WritePictures(dir->path(), 2);
  auto form = ShowForm();
  ASSERT_TRUE(StatusOf(*form).contains(QStringLiteral("2 found, 0 missing")));
  const QString btn2 = form->btn2->text();

  form->btn3->setFocus();
  // Typing at the end turns the new folder into pics-elsewhere, which does not exist.
  QTest::keyClick(form->btn3, Qt::Key_End);
  QTest::keyClicks(form->btn3, QStringLiteral("-elsewhere"));
  // Right after the keys the status is pending; it is taken anew only once they rest.
  EXPECT_TRUE(form->StatusPending());

  const QString status = StatusOf(*form);
  EXPECT_TRUE(status.contains(QStringLiteral("pics-elsewhere\" does not exist")))
      << status.toStdString();
  // Typing changes no other value.
  EXPECT_EQ(form->btn2->text(), btn2);
}

TEST_F(WindowStatusTest, QuestionBeforeWritingToAMissingFolderDefaultsToNo) {
  struct Case {
    bool yes;
  };
  for (const Case c : {Case{false}, Case{true}}) {
    SCOPED_TRACE(c.yes ? "yes" : "no");
    // A fresh folder each case, since the yes case rewrites the CSV.
    Fresh();
    // No pictures are written, so the new folder is missing and the run asks first.
    WriteCsv(Pictures(2));
    const std::string before = ReadBytes(CsvPath());
    auto form = ShowForm();
    ASSERT_TRUE(StatusOf(*form).contains(QStringLiteral("does not exist")));
    dialogs.questionAnswer = c.yes;

    QTest::mouseClick(form->cxButton30, Qt::LeftButton);
    WaitForTheEnd(*form);

    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_TRUE(dialogs.questions[0].text.contains(QStringLiteral("does not exist")));
    EXPECT_EQ(dialogs.questions[0].caption, Q(kWindowCaption));
    // The start button is greyed while the question is shown.
    EXPECT_EQ(dialogs.questions[0].startButtonEnabled, false);
    EXPECT_TRUE(dialogs.errors.empty());
    EXPECT_TRUE(form->cxButton30->isEnabled());
    if (c.yes) {
      ASSERT_EQ(dialogs.informations.size(), 1u);
      EXPECT_TRUE(dialogs.informations[0].text.startsWith(Q(kSuccessMessage) + u'\n'));
      // Yes lets the run rewrite the CSV; no must leave every byte as it was.
      EXPECT_NE(ReadBytes(CsvPath()), before);
    } else {
      EXPECT_TRUE(dialogs.informations.empty());
      EXPECT_EQ(ReadBytes(CsvPath()), before);
    }
  }
}

TEST_F(WindowStatusTest, StartWithoutACsvSaysSoInTheErrorBox) {
  auto form = MakeForm();
  // Used only to wait for the census; there is no CSV, so btn1 stays empty.
  StatusOf(*form);
  ASSERT_TRUE(form->btn1->text().isEmpty());
  // click() rather than a mouse click, since the form is not shown.
  form->cxButton30->click();
  WaitForTheEnd(*form);
  ASSERT_EQ(dialogs.errors.size(), 1u);
  EXPECT_EQ(dialogs.errors[0].text, QString::fromStdString(NoCsvMessage(Language::English)));
  EXPECT_TRUE(dialogs.informations.empty());
  EXPECT_TRUE(form->cxButton30->isEnabled());
}

TEST_F(WindowStatusTest, StartWhileTheCensusRunsAsksOnItsResult) {
  WriteCsv(Pictures(2));
  auto form = MakeForm();
  // The census of start-up has not come in: nothing has run the event loop.
  ASSERT_TRUE(form->StatusPending());

  // The click comes before the census, so the run must wait for its result and ask on it.
  form->cxButton30->click();
  WaitForTheEnd(*form);

  ASSERT_EQ(dialogs.questions.size(), 1u);
  EXPECT_TRUE(dialogs.questions[0].text.contains(QStringLiteral("does not exist")));
  EXPECT_TRUE(dialogs.informations.empty());
  EXPECT_TRUE(form->statusArea->Text().contains(QStringLiteral("does not exist")));
}

TEST_F(WindowStatusTest, RunWorksOnItsOwnThreadAndStopsAtACancel) {
  struct Case {
    const char* name;
    Stop stop;
  };
  const Case cases[] = {
      {"to the end", Stop::None},
      {"cancel button", Stop::CancelButton},
      {"escape", Stop::Escape},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    // Armed only after Fresh(), so the first piece of this case's run holds.
    gate->first = true;
    // 300 pictures with 64-unit buffers give a run that can be caught between pieces.
    WriteCsv(Pictures(300));
    WritePictures(dir->path(), 300);
    const std::string before = ReadBytes(CsvPath());
    const std::string names = ListNames(dir->path());
    auto form = ShowForm();
    StatusOf(*form);

    QTest::mouseClick(form->cxButton30, Qt::LeftButton);
    StopHeldJob(*form, c.stop);
    // Finished or cancelled, the run adds and removes no file.
    EXPECT_EQ(ListNames(dir->path()), names);
    if (c.stop == Stop::None) {
      ASSERT_EQ(dialogs.informations.size(), 1u);
      EXPECT_EQ(dialogs.informations[0].startButtonEnabled, false);
      EXPECT_NE(ReadBytes(CsvPath()), before);
    } else {
      EXPECT_TRUE(dialogs.informations.empty());
      EXPECT_EQ(ReadBytes(CsvPath()), before);
      EXPECT_EQ(form->statusArea->Text(), QStringLiteral("Cancelled; the CSV was not changed."));
    }
  }
}

TEST_F(WindowStatusTest, ClosingDuringARunLeavesTheCsvOldOrNewNeverPartial) {
  struct Case {
    const char* name;
    bool holdAtFirstPiece;
  };
  const Case cases[] = {{"held at its first piece", true}, {"wherever it is", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    // Only the first case holds; the second closes wherever the run has got to.
    gate->first = c.holdAtFirstPiece;
    gate->holdMs = 200;  // closing waits for the run
    WriteCsv(Pictures(300));
    WritePictures(dir->path(), 300);
    const std::string before = ReadBytes(CsvPath());
    const std::string names = ListNames(dir->path());
    std::string after;
    {
      auto form = ShowForm();
      StatusOf(*form);
      // The expected new CSV replaces each D:\old\pics in the rows with the new folder shown in
      // btn3.
      const QString actual = form->btn3->text();
      std::u16string expected = CsvNaming(Pictures(300));
      for (size_t at = expected.find(u"D:\\old\\pics"); at != std::u16string::npos;
           at = expected.find(u"D:\\old\\pics", at)) {
        // 11 is the length of D:\old\pics, the part that is replaced.
        expected.replace(at, 11, actual.toStdU16String());
        // The search goes on after the inserted text, so a new folder holding the same prefix is
        // not matched again.
        at += static_cast<size_t>(actual.size());
      }
      after = Utf16FileBytes(expected);

      QTest::mouseClick(form->cxButton30, Qt::LeftButton);
      if (c.holdAtFirstPiece) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return gate->entered.available() > 0; }, kWaitMs));
      }
      // Closing while the worker is busy; the 200 ms hold lets a held run go on by itself.
      form->close();
      // Gives any queued box time to arrive, so its absence means something.
      QTest::qWait(50);
      // No box after the window is gone.
      EXPECT_TRUE(dialogs.informations.empty());
      EXPECT_TRUE(dialogs.errors.empty());
    }
    const std::string bytes = ReadBytes(CsvPath());
    // Whichever case, the CSV is whole: either the old bytes or the full new ones.
    EXPECT_TRUE(bytes == before || bytes == after);
    if (c.holdAtFirstPiece) {
      // Closed while held at its first piece, the run must not write the CSV.
      EXPECT_EQ(bytes, before);
    }
    EXPECT_EQ(ListNames(dir->path()), names);
  }
}

// The pictures of Pictures() unpacked under another name beside the CSV:
// the whole package's folder, or the pictures' own folder alone.
struct OfferCase {
  std::string name;
  fs::path pictures;    // where the pictures lie, below the CSV's folder
  QString newFolder;    // what the offer puts into btn3, below the CSV's folder
  QString level;        // and into the level edit
  QString namedFolder;  // and into btn2
};

// Runs the fixture once per layout in OfferCase.
class WindowOfferTest : public WindowStatusTest, public testing::WithParamInterface<OfferCase> {};

TEST_P(WindowOfferTest, TheOfferFillsTheValuesAndTheStatusFollows) {
  const OfferCase& offerCase = GetParam();
  WriteCsv(Pictures(2));
  // The pictures lie under 宝贝图片 rather than pics/item, so the census finds them elsewhere and
  // makes an offer.
  fs::create_directories(dir->path() / offerCase.pictures);
  for (int i = 0; i < 2; ++i) {
    WriteBytes(dir->path() / offerCase.pictures / (std::to_string(i) + ".jpg"), "jpg");
  }
  auto form = ShowForm();
  const QString status = StatusOf(*form);
  QPushButton* offer = form->statusArea->OfferButton();
  ASSERT_TRUE(offer->isVisibleTo(form.get())) << status.toStdString();
  EXPECT_EQ(offer->text(), QStringLiteral("使用此位置"));
  EXPECT_TRUE(status.contains(QStringLiteral("\"宝贝图片\": 2/2 found"))) << status.toStdString();
  // The text ends before the offer.
  EXPECT_LE(form->statusArea->Label()->geometry().right(), offer->geometry().left());

  QTest::mouseClick(offer, Qt::LeftButton);
  EXPECT_FALSE(offer->isVisibleTo(form.get()));
  // btn3 becomes the CSV's folder followed by newFolder.
  EXPECT_EQ(form->btn3->text(), Q(dir->Folder()) + offerCase.newFolder);
  // With the pictures in 宝贝图片/item the level is 1 and the named folder D:\old\pics; with them
  // right in 宝贝图片 the level is 0 and the named folder D:\old\pics\item.
  EXPECT_EQ(form->edtnum->text(), offerCase.level);
  EXPECT_EQ(form->btn2->text(), offerCase.namedFolder);
  EXPECT_TRUE(StatusOf(*form).contains(QStringLiteral("2 found, 0 missing")));
  EXPECT_FALSE(offer->isVisibleTo(form.get()));
}

// Each instance is named after its case's name field.
INSTANTIATE_TEST_SUITE_P(
    Layouts, WindowOfferTest,
    testing::Values(OfferCase{"WholePackage", fs::path("宝贝图片") / "item",
                              QStringLiteral("宝贝图片"), QStringLiteral("1"),
                              QStringLiteral("D:\\old\\pics")},
                    OfferCase{"OwnFolderAlone", fs::path("宝贝图片"), QStringLiteral("宝贝图片"),
                              QStringLiteral("0"), QStringLiteral("D:\\old\\pics\\item")}),
    [](const testing::TestParamInfo<OfferCase>& offerCase) { return offerCase.param.name; });

TEST_F(WindowStatusTest, TheDetailsOfferRestoreWhenThereIsABackupAndAskFirst) {
  WriteCsv(Pictures(1));
  WritePictures(dir->path(), 1);
  const std::string original = ReadBytes(CsvPath());
  auto form = ShowForm();
  StatusOf(*form);
  QTest::mouseClick(form->statusArea->DetailsButton(), Qt::LeftButton);
  // With no backup beside the CSV the details offer no restore.
  ASSERT_EQ(dialogs.restoreOffered.size(), 1u);
  EXPECT_FALSE(dialogs.restoreOffered[0]);

  WriteBytes(dir->path() / "goods_备份.csv", "older");
  dialogs.restoreAnswer = true;
  // Restore is chosen, but the confirmation that follows is answered no.
  dialogs.questionAnswer = false;
  QTest::mouseClick(form->statusArea->DetailsButton(), Qt::LeftButton);
  EXPECT_TRUE(dialogs.restoreOffered[1]);
  ASSERT_EQ(dialogs.questions.size(), 1u);
  EXPECT_EQ(ReadBytes(CsvPath()), original) << "No leaves the CSV as it is";

  dialogs.questionAnswer = true;
  // Confirmed this time, so the restore runs on its own thread until it ends.
  QTest::mouseClick(form->statusArea->DetailsButton(), Qt::LeftButton);
  WaitForTheEnd(*form);
  EXPECT_EQ(ReadBytes(CsvPath()), "older");
  // The CSV takes the backup's bytes, and its former content is kept as goods_备份(2).csv.
  EXPECT_EQ(ReadBytes(dir->path() / "goods_备份(2).csv"), original);
  ASSERT_EQ(dialogs.informations.size(), 1u);
  EXPECT_TRUE(dialogs.informations[0].text.contains(QStringLiteral("picrelink-cli restore")));
}

// 恢复备份 on its own thread shows the run's progress bar and cancel button
// while it works; the cancel button or Escape stops it with the CSV and its
// folder as they were.
TEST_F(WindowStatusTest, RestoreShowsProgressAndStopsAtACancel) {
  struct Case {
    const char* name;
    Stop stop;
  };
  const Case cases[] = {
      {"to the end", Stop::None},
      {"cancel button", Stop::CancelButton},
      {"escape", Stop::Escape},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    WriteCsv(Pictures(300));
    WritePictures(dir->path(), 300);
    // A backup of 301 references, so its bytes differ from the current CSV's.
    const std::string older = Utf16FileBytes(CsvNaming(Pictures(301)));
    WriteBytes(dir->path() / "goods_备份.csv", older);
    const std::string before = ReadBytes(CsvPath());
    const std::string names = ListNames(dir->path());
    auto form = ShowForm();
    StatusOf(*form);

    // Armed only now, just before the restore starts, so the restore is what holds.
    gate->first = true;
    dialogs.restoreAnswer = true;
    dialogs.questionAnswer = true;
    QTest::mouseClick(form->statusArea->DetailsButton(), Qt::LeftButton);
    StopHeldJob(*form, c.stop);
    if (c.stop == Stop::None) {
      EXPECT_EQ(ReadBytes(CsvPath()), older);
      // A finished restore keeps the former CSV as goods_备份(2).csv, as in the test above.
      EXPECT_EQ(ReadBytes(dir->path() / "goods_备份(2).csv"), before);
      EXPECT_EQ(dialogs.informations.size(), 1u);
    } else {
      EXPECT_EQ(ReadBytes(CsvPath()), before);
      EXPECT_EQ(ListNames(dir->path()), names);
      EXPECT_TRUE(dialogs.informations.empty());
      EXPECT_EQ(form->statusArea->Text(), QStringLiteral("Cancelled; the CSV was not changed."));
    }
  }
}

}  // namespace
}  // namespace picrelink::ui::test
