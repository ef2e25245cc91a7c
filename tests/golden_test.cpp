// What a child sees, judged against pictures a person looked at: every
// distinct frame of the menu and of the three lessons, drawn from the
// shipped art, must equal its reference in tests/golden pixel for pixel.
//
// Exact equality is the right measure here: frames are composed by SDL's
// software blitter in integer arithmetic, which gives the same bits for the
// same pictures on every run and in every build type (the sanitizer build
// draws the same pixels), so any difference at all is a change in what the
// game draws. Nothing here depends on chance: no state below asks for a
// random number, and each is set field by field.
//
// Most frames differ from another frame only in a small part (a jar, the
// star bar), so a reference is kept as the frame it is based on plus the
// pieces that differ, one for the header rows and one for the scene below;
// tests/golden/manifest.txt says which. A few frames are kept whole.
//
// ZENTROVIK_UPDATE_GOLDEN=1 writes the references anew from the game,
// instead of judging it; a person must then look at every changed picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/GameFixture.h"
#include "tests/support/GoldenImage.h"

using namespace zentrovik;
using testing_support::Compare;
using testing_support::Crop;
using testing_support::DifferenceImage;
using testing_support::ImageOf;
using testing_support::Paste;
using testing_support::ReadPng;
using testing_support::TDifference;
using testing_support::TImage;
using testing_support::WritePng;

namespace {

namespace fs = std::filesystem;

const fs::path kReferenceDir = ZENTROVIK_GOLDEN_DIR;
const fs::path kOutputDir = ZENTROVIK_GOLDEN_OUTPUT_DIR;
const char* const kManifest = "manifest.txt";

bool Updating() {
  const char* value = std::getenv("ZENTROVIK_UPDATE_GOLDEN");
  return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
}

const char* const kWords[] = {"Zero", "One",   "Two",   "Three", "Four", "Five",
                              "Six",  "Seven", "Eight", "Nine",  "Ten"};

std::string Word(int n) {
  return kWords[n];
}

std::string Stars(int n) {
  return Word(n) + (n == 1 ? "Star" : "Stars");
}

enum class TWindow { Menu, Lesson };

struct TGoldenCase {
  std::string Name;
  // The frame this one is kept as a change of; empty for one kept whole.
  std::string Base;
  TWindow Window = TWindow::Lesson;
  std::function<void()> Arrange;
};

class TCaseTable {
 public:
  const std::vector<TGoldenCase>& Cases() const { return cases_; }

  const TGoldenCase& Named(const std::string& name) const {
    for (const TGoldenCase& c : cases_)
      if (c.Name == name) return c;
    throw std::runtime_error("no golden case named " + name);
  }

  void Menu(const std::string& name, const std::string& base, int row) {
    cases_.push_back({name, base, TWindow::Menu, [row] { MenuRow = row; }});
  }

  // A frame of the lesson on the menu's row for maxNumber, in the state
  // that `set` leaves.
  void Lesson(const std::string& name, const std::string& base, int maxNumber,
              std::function<void(TLessonState&)> set) {
    cases_.push_back({name, base, TWindow::Lesson, [maxNumber, set] {
                        CopyMenuRowToHeader(maxNumber / 3);
                        MaxNumber = maxNumber;
                        set(LessonState);
                      }});
  }

 private:
  std::vector<TGoldenCase> cases_;
};

void AddLesson(TCaseTable& table, int m) {
  const std::string lesson = "Lesson" + Word(m / 3);
  // The first frames of the largest lesson are kept whole; the smaller
  // lessons' differ from them in the header and where they have fewer jars.
  const bool largest = m == 9;
  auto first = [&](const std::string& what) { return largest ? "" : "LessonThree" + what; };
  const int questions = m / 3 + 3;
  const int allStars = 3 + questions;

  const std::string digitOne = lesson + "IntroductionNamesDigitOne";
  table.Lesson(lesson + "IntroductionBeforeTheFirstDigit", digitOne, m, [](TLessonState& s) {
    s.Phase = kPhaseIntroduction;
    s.Number = 0;
    s.Step = 0;
  });
  for (int d = 1; d <= m; ++d) {
    const std::string named = lesson + "IntroductionNamesDigit" + Word(d);
    table.Lesson(named, d == 1 ? first("IntroductionNamesDigitOne") : digitOne, m,
                 [d](TLessonState& s) {
                   s.Phase = kPhaseIntroduction;
                   s.Number = d;
                   s.Step = d;
                 });
    table.Lesson(lesson + "IntroductionShowsDigit" + Word(d) + "OverItsJar", digitOne, m,
                 [d](TLessonState& s) {
                   s.Phase = kPhaseIntroduction;
                   s.Number = d;
                   s.Step = 0;
                 });
  }

  const std::string grid = lesson + "GridWithNoJarUnderThePointer";
  table.Lesson(grid, first("GridWithNoJarUnderThePointer"), m, [](TLessonState& s) {
    s.Phase = kPhaseFreeChoice;
    s.Number = 0;
    s.Step = 0;
  });
  for (int j = 1; j <= m; ++j) {
    table.Lesson(lesson + "GridWithJar" + Word(j) + "UnderThePointer", grid, m,
                 [j](TLessonState& s) {
                   s.Phase = kPhaseFreeChoice;
                   s.Number = 0;
                   s.Step = j;
                 });
  }
  // The star bar: one to two stars while the child chooses, then the quiz
  // with one star more for each right answer but the last.
  for (int stars = 1; stars < allStars; ++stars) {
    const bool quiz = stars >= 3;
    table.Lesson(lesson + (quiz ? "QuizWith" : "GridWith") + Stars(stars), grid, m,
                 [stars, quiz](TLessonState& s) {
                   s.Phase = quiz ? kPhaseQuiz : kPhaseFreeChoice;
                   s.Number = 0;
                   s.Step = 0;
                   s.Score = stars;
                   s.Round = quiz ? stars - 3 : stars;
                   s.Target = 2;
                 });
  }
  if (largest) {
    table.Lesson(lesson + "GridWithTheExitButtonHighlighted", grid, m, [](TLessonState& s) {
      s.Phase = kPhaseFreeChoice;
      s.Number = 0;
      s.Step = 0;
      s.ExitHover = 1;
    });
  }

  // Counting a chosen jar: empty right after the click (seen when the
  // window is drawn again before the jar is named), full with its digit in
  // orange while it is named, then one strawberry more at each step.
  const std::string emptyJar = lesson + "CountingStartsWithAnEmptyJar";
  table.Lesson(emptyJar, first("CountingStartsWithAnEmptyJar"), m, [m](TLessonState& s) {
    s.Phase = kPhaseCountChosen;
    s.Number = m;
    s.Step = -1;
  });
  for (int n = 1; n <= m; ++n) {
    const std::string jar = lesson + "CountingJar" + Word(n);
    table.Lesson(jar + "BeforeTheFirstStrawberry", emptyJar, m, [n](TLessonState& s) {
      s.Phase = kPhaseCountChosen;
      s.Number = n;
      s.Step = 0;
    });
    for (int k = 1; k <= n; ++k) {
      table.Lesson(jar + "AtStrawberry" + Word(k), emptyJar, m, [n, k](TLessonState& s) {
        s.Phase = kPhaseCountChosen;
        s.Number = n;
        s.Step = k;
      });
    }
  }
  table.Lesson(lesson + "QuizCountingJarTwoAtStrawberryOne", emptyJar, m, [](TLessonState& s) {
    s.Phase = kPhaseCountAnswer;
    s.Number = 2;
    s.Step = 1;
    s.Score = 4;
    s.Round = 1;
    s.Target = 2;
  });

  // Every answer right: the prize, the stars into the big jar, farewell.
  table.Lesson(lesson + "PrizeWith" + Stars(allStars) + "OnTheBar", emptyJar, m,
               [allStars](TLessonState& s) {
                 s.Phase = kPhasePrize;
                 s.Number = 0;
                 s.Step = 0;
                 s.Score = allStars;
               });
  const std::string starJar = lesson + "StarJarHoldsTheMascotBeforeTheFirstStar";
  table.Lesson(starJar, emptyJar, m, [allStars](TLessonState& s) {
    s.Phase = kPhaseStarCount;
    s.Number = allStars;
    s.Step = -1;
    s.Score = allStars;
  });
  for (int k = 1; k <= allStars; ++k) {
    table.Lesson(lesson + "StarJarAtStar" + Word(k) + "Of" + Word(allStars), starJar, m,
                 [k, allStars](TLessonState& s) {
                   s.Phase = kPhaseStarCount;
                   s.Number = allStars;
                   s.Step = k;
                   s.Score = allStars - k;
                 });
  }
  table.Lesson(lesson + "FarewellWith" + Stars(allStars) + "InTheJar", starJar, m,
               [allStars](TLessonState& s) {
                 s.Phase = kPhaseFarewell;
                 s.Number = allStars;
                 s.Step = allStars;
                 s.Score = 0;
                 s.Round = 1;
               });
}

const TCaseTable& Table() {
  static const TCaseTable table = [] {
    TCaseTable t;
    t.Menu("MenuWithNoRowHighlighted", "", -1);
    const char* const rows[] = {"TheTitle",    "LessonOne",  "LessonTwo",
                                "LessonThree", "TheWebSite", "Exit"};
    for (int row = 0; row < 6; ++row)
      t.Menu(std::string("MenuWith") + rows[row] + "Highlighted", "MenuWithNoRowHighlighted", row);
    for (int m : {9, 6, 3}) AddLesson(t, m);
    return t;
  }();
  return table;
}

// Draws a case's frame from the start state of the fixture.
TImage Render(const TGoldenCase& c) {
  MenuRow = -1;
  MaxNumber = -1;
  LessonState = TLessonState{};
  CopyMenuRowToHeader(0);
  c.Arrange();
  if (c.Window == TWindow::Menu) {
    const int w = Fmain->PaintBox1->Width;
    const int h = Fmain->PaintBox1->Height;
    Fmain->Update();
    TBitmap shot;
    shot.SetSize(w, h);
    shot.Canvas().CopyRect({0, 0, w, h}, Fmain->PaintBox1->Canvas(), {0, 0, w, h});
    return ImageOf(shot);
  }
  F1fig->PaintBox1Paint(F1fig);
  return ImageOf(*BackBuffer);
}

// The parts of a frame whose changes are kept apart: the lesson's header
// rows (the star bar, the exit button) and the scene below them.
struct TBand {
  const char* Name;
  platform::TRect Area;
};

std::vector<TBand> Bands(const TGoldenCase& c, const TImage& frame) {
  if (c.Window == TWindow::Menu) return {{"", {0, 0, frame.Width, frame.Height}}};
  const int header = HeaderStrip->Height();
  return {{".bar", {0, 0, frame.Width, header}},
          {".scene", {0, header, frame.Width, frame.Height}}};
}

// --- The references -------------------------------------------------------

struct TPiece {
  std::string File;
  int X = 0;
  int Y = 0;
};

struct TEntry {
  std::string Base;  // "-" for a frame kept whole
  std::vector<TPiece> Pieces;
};

// Each line: name, base (or -), then for each piece its file and corner.
std::map<std::string, TEntry> ReadManifest() {
  std::ifstream in(kReferenceDir / kManifest);
  if (!in) throw std::runtime_error((kReferenceDir / kManifest).string() + " cannot be read");
  std::map<std::string, TEntry> manifest;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string name;
    TEntry entry;
    words >> name >> entry.Base;
    TPiece piece;
    while (words >> piece.File >> piece.X >> piece.Y) entry.Pieces.push_back(piece);
    manifest[name] = entry;
  }
  return manifest;
}

TImage Reference(const std::map<std::string, TEntry>& manifest, const std::string& name,
                 int depth = 0) {
  const auto found = manifest.find(name);
  if (found == manifest.end() || depth > 20) {
    throw std::runtime_error(name + " has no reference in " + (kReferenceDir / kManifest).string());
  }
  const TEntry& entry = found->second;
  if (entry.Base == "-") {
    if (entry.Pieces.size() != 1) throw std::runtime_error(name + ": a whole frame is one piece");
    return ReadPng(kReferenceDir / entry.Pieces[0].File);
  }
  TImage image = Reference(manifest, entry.Base, depth + 1);
  for (const TPiece& piece : entry.Pieces)
    Paste(image, ReadPng(kReferenceDir / piece.File), piece.X, piece.Y);
  return image;
}

std::string Describe(const platform::TRect& r) {
  std::ostringstream out;
  out << r.Width() << "x" << r.Height() << " at (" << r.Left << ", " << r.Top << ")";
  return out.str();
}

// --- Writing the references anew ----------------------------------------

struct TNewPiece {
  std::string Suffix;
  TImage Image;
  int X = 0;
  int Y = 0;
};

struct TNewEntry {
  std::string Base;
  std::vector<TNewPiece> Pieces;
};

std::map<std::string, TNewEntry>& NewEntries() {
  static std::map<std::string, TNewEntry> entries;
  return entries;
}

void Record(const TGoldenCase& c, const TImage& frame) {
  TNewEntry entry;
  entry.Base = c.Base.empty() ? "-" : c.Base;
  if (c.Base.empty()) {
    entry.Pieces.push_back({"", frame, 0, 0});
  } else {
    const TImage base = Render(Table().Named(c.Base));
    ASSERT_EQ(base.Width, frame.Width);
    ASSERT_EQ(base.Height, frame.Height);
    for (const TBand& band : Bands(c, frame)) {
      const TDifference d = Compare(base, frame, band.Area);
      if (d.Pixels == 0) continue;
      entry.Pieces.push_back({band.Name, Crop(frame, d.Bounds), d.Bounds.Left, d.Bounds.Top});
    }
  }
  // Whole frames for a person to look at, beside the build.
  fs::create_directories(kOutputDir / "whole");
  WritePng(kOutputDir / "whole" / (c.Name + ".png"), frame);
  NewEntries()[c.Name] = std::move(entry);
}

// After a full run that wrote them anew: the pieces, each stored once
// (frames that share a piece share its file), the manifest, and no file
// that nothing names any more.
class TWriteReferences : public testing::Environment {
 public:
  void TearDown() override {
    if (!Updating()) return;
    const auto& entries = NewEntries();
    if (entries.size() != Table().Cases().size()) {
      ADD_FAILURE() << "only " << entries.size() << " of " << Table().Cases().size()
                    << " frames were drawn: the references are written from a full run only";
      return;
    }
    std::map<std::string, std::string> stored;  // corner, size and pixels -> file
    std::set<std::string> files = {kManifest, "README.md"};
    std::ostringstream manifest;
    manifest << "# name, the frame it changes (- for none), then each piece: file, x, y\n";
    for (const TGoldenCase& c : Table().Cases()) {
      const TNewEntry& entry = entries.at(c.Name);
      manifest << c.Name << " " << entry.Base;
      for (const TNewPiece& piece : entry.Pieces) {
        std::ostringstream key;
        key << piece.X << " " << piece.Y << " " << piece.Image.Width << " " << piece.Image.Height
            << " ";
        key.write(reinterpret_cast<const char*>(piece.Image.Rgb.data()),
                  static_cast<std::streamsize>(piece.Image.Rgb.size()));
        auto [at, added] = stored.try_emplace(key.str(), c.Name + piece.Suffix + ".png");
        if (added) WritePng(kReferenceDir / at->second, piece.Image);
        files.insert(at->second);
        manifest << " " << at->second << " " << piece.X << " " << piece.Y;
      }
      manifest << "\n";
    }
    std::ofstream(kReferenceDir / kManifest) << manifest.str();
    for (const auto& file : fs::directory_iterator(kReferenceDir)) {
      if (files.count(file.path().filename().string()) == 0) fs::remove(file.path());
    }
    std::printf("Wrote %zu pictures for %zu frames to %s; whole frames are in %s\n", stored.size(),
                entries.size(), kReferenceDir.c_str(), (kOutputDir / "whole").c_str());
  }
};

// --- The test ---------------------------------------------------------------

class GoldenPicture : public testing_support::GameTest {
 public:
  explicit GoldenPicture(const TGoldenCase& c) : case_(c) {}

  void TestBody() override {
    const TImage actual = Render(case_);
    if (Updating()) {
      Record(case_, actual);
      return;
    }
    TImage expected;
    try {
      expected = Reference(ReadManifest(), case_.Name);
    } catch (const std::exception& e) {
      FAIL() << e.what() << " (ZENTROVIK_UPDATE_GOLDEN=1 writes the references)";
    }
    const fs::path stem = kOutputDir / case_.Name;
    const fs::path actualFile = stem.string() + ".actual.png";
    const fs::path expectedFile = stem.string() + ".expected.png";
    const fs::path diffFile = stem.string() + ".diff.png";
    fs::remove(actualFile);
    fs::remove(expectedFile);
    fs::remove(diffFile);
    if (expected.Width != actual.Width || expected.Height != actual.Height) {
      fs::create_directories(kOutputDir);
      WritePng(actualFile, actual);
      FAIL() << case_.Name << ": the frame is " << actual.Width << "x" << actual.Height
             << ", its reference " << expected.Width << "x" << expected.Height << "; wrote "
             << actualFile.string();
    }
    const TDifference d = Compare(expected, actual, {0, 0, actual.Width, actual.Height});
    if (d.Pixels == 0) return;
    fs::create_directories(kOutputDir);
    WritePng(actualFile, actual);
    WritePng(expectedFile, expected);
    WritePng(diffFile, DifferenceImage(expected, actual));
    ADD_FAILURE() << case_.Name << ": " << d.Pixels << " pixels differ from the reference, within "
                  << Describe(d.Bounds) << "\n  actual:    " << actualFile.string()
                  << "\n  reference: " << expectedFile.string()
                  << "\n  diff:      " << diffFile.string();
  }

 private:
  const TGoldenCase& case_;
};

[[maybe_unused]] const bool registered = [] {
  for (const TGoldenCase& c : Table().Cases()) {
    testing::RegisterTest("Golden", c.Name.c_str(), nullptr, nullptr, __FILE__, __LINE__,
                          [&c]() -> GoldenPicture* { return new GoldenPicture(c); });
  }
  testing::AddGlobalTestEnvironment(new TWriteReferences);
  return true;
}();

}  // namespace
