// The lesson over time: one step per tick of Timer1, with the child's
// pointer moves and clicks in between. Pacing is counted in ticks (Wait),
// never in the length of what is being said.
#include <algorithm>
#include <string>

#include "assets/Loadres.h"
#include "lesson/F1figure.h"
#include "voice/Sound.h"

namespace zentrovik {

std::string Phrase;
// The last draw of Random1toN, counted from 0: a 2 here means that jar 3 was returned.
std::int32_t LastDraw = 0;

namespace {

// Jars chosen freely before the quiz begins.
constexpr int kFreeChoices = 3;
// Phase 0's Number after a skip click: above any lesson's highest number.
constexpr int kSkipIntroduction = 99;

// Ticks let pass after a step, so that what it says is heard out before the
// next step speaks: one a second.
constexpr int kWaitAfterGreeting = 2;
constexpr int kWaitAfterDigitNamed = 1;
constexpr int kWaitAfterDigitsItems = 2;
constexpr int kWaitAfterInvitation = 1;
constexpr int kWaitAfterCount = 1;
constexpr int kWaitAfterPraise = 2;
constexpr int kWaitAfterJudgement = 2;
constexpr int kWaitBeforePrize = 1;
constexpr int kWaitAfterPrize = 1;
constexpr int kWaitAfterStarTotal = 3;
constexpr int kWaitAfterFarewell = 2;
// A click on a jar in the free choice says "item n count" before the jar is
// named; one in the quiz says only "count".
constexpr int kWaitAfterJarChosen = 4;
constexpr int kWaitAfterAnswerChosen = 1;

std::string Praise(int number) {
  return number % 2 != 0 ? "molod" : "umniza";
}

// The word for stars that goes after a number.
std::string StarSuffix(int k) {
  // The three free choices add a star each, so a lesson played through counts at least 3: 4 gives
  // " st34", 7 gives " st56".
  return k == 3 || k == 4 ? " st34" : " st56";
}

int QuestionCount() {
  // Integer division: lessons up to 3, 6 and 9 ask 4, 5 and 6 questions.
  return MaxNumber / 3 + 3;
}

std::string CountingWord(int k) {
  return std::to_string(k) + "th";
}

std::string Item(int k) {
  return "item" + std::to_string(k);
}

}  // namespace

// A Wait of 2 lets two ticks pass, and the third takes the step. The timer is off while a step
// runs and the picture is redrawn, so no further tick comes in between.
void TF1fig::Timer1Timer(TObject*) {
  if (LessonState.Wait != 0) {
    --LessonState.Wait;
    if (LessonState.Wait < 0) LessonState.Wait = 0;
    return;
  }
  Timer1->SetEnabled(false);
  switch (LessonState.Phase) {
    case kPhaseIntroduction:
      StepIntroduction();
      break;
    case kPhaseFreeChoice:
    case kPhaseQuiz:
      if (LessonState.Number == -1) LessonState.Number = 0;
      break;
    case kPhaseCountChosen:
      StepCountChosen();
      break;
    case kPhaseCountAnswer:
      StepCountAnswer();
      break;
    case kPhasePrize:
      StepPrize();
      break;
    case kPhaseStarCount:
      StepStarCount();
      break;
    case kPhaseFarewell:
      StepFarewell();
      break;
    default:
      break;
  }
  PaintBox1Paint(this);
  Timer1->SetEnabled(true);
}

// Step tells which half of a number comes next: at 0 the next digit is named and stored in Step,
// above 0 its items are said and Step returns to 0. With MaxNumber 3 and Number starting from 0,
// "start0" is followed by figure 1, item1, figure 2, item2, figure 3, item3; then Number 4 passes
// the limit and the free choice begins.
void TF1fig::StepIntroduction() {
  TLessonState& s = LessonState;
  if (s.Number == -1) return;
  if (s.Step < 0) {
    s.Score = 0;
    s.Round = 0;
    Phrase = "start0";
    s.Wait = kWaitAfterGreeting;
    PlayPhrase(Phrase);
    s.Step = 0;
  } else if (s.Step > 0) {
    Phrase = Item(s.Number);
    s.Wait = kWaitAfterDigitsItems;
    PlayPhrase(Phrase);
    s.Step = 0;
  } else {
    ++s.Number;
    if (s.Number > MaxNumber) {
      // From here on Step is the jar under the pointer, and 0 means none.
      s.Step = 0;
      s.Phase = kPhaseFreeChoice;
      s.Wait = kWaitAfterInvitation;
      PlayPhrase("letspress");
    } else {
      s.Wait = kWaitAfterDigitNamed;
      s.Step = s.Number;
      PlayPhrase("figure " + std::to_string(s.Number));
    }
  }
}

// A click leaves Step at -1, so the first call reaches 0 and names the figure. Jar 3 gives "figure
// 3", "1th", "2th", "item3"; the fifth call, with Step past Number, praises and adds a star.
void TF1fig::StepCountChosen() {
  TLessonState& s = LessonState;
  if (s.Number <= 0) return;
  ++s.Step;
  if (s.Step > s.Number) {
    Phrase = Praise(s.Number);
    s.Number = 0;
    s.Step = 0;
    s.Phase = kPhaseFreeChoice;
    s.Wait = kWaitAfterPraise;
    ++s.Score;
    ++s.Round;
    if (s.Round < kFreeChoices) {
      Phrase += " press";
    } else {
      s.Round = 0;
      s.Phase = kPhaseQuiz;
      Phrase += " ask0 ";
      s.Target = Random1toN(MaxNumber);
      Phrase += Item(s.Target);
    }
    PlayPhrase(Phrase);
    return;
  }
  s.Wait = kWaitAfterCount;
  if (s.Step == 0) {
    PlayPhrase("figure " + std::to_string(s.Number));
  } else if (s.Step == s.Number) {
    PlayPhrase(Item(s.Step));
  } else {
    PlayPhrase(CountingWord(s.Step));
  }
}

// Starts from Step 0, not -1, so no figure is named: answer 3 gives "1th", "2th", "item3" and then
// the judgement. A wrong answer is counted out in full too, but earns no star.
void TF1fig::StepCountAnswer() {
  TLessonState& s = LessonState;
  if (s.Number <= 0) return;
  ++s.Step;
  if (s.Step > s.Number) {
    const bool right = s.Number == s.Target;
    Phrase = right ? "true " : "false ";
    if (right) ++s.Score;
    s.Number = 0;
    s.Step = 0;
    s.Phase = kPhaseQuiz;
    s.Wait = kWaitAfterJudgement;
    ++s.Round;
    if (s.Round < QuestionCount()) {
      Phrase += " ask0 ";
      s.Target = Random1toN(MaxNumber);
      Phrase += Item(s.Target);
    } else {
      s.Round = 0;
      s.Phase = kPhasePrize;
      s.Number = 0;
      // StepPrize adds one before it looks, so -1 makes its first call land on 0.
      s.Step = -1;
      s.Wait = kWaitBeforePrize;
    }
    PlayPhrase(Phrase);
    return;
  }
  s.Wait = kWaitAfterCount;
  PlayPhrase(s.Step == s.Number ? Item(s.Step) : CountingWord(s.Step));
}

void TF1fig::StepPrize() {
  TLessonState& s = LessonState;
  ++s.Step;
  if (s.Step < 0) s.Step = 0;
  if (s.Step == 0) {
    s.Wait = kWaitAfterPrize;
    Phrase = "prize st34";
    PlayPhrase(Phrase);
  } else {
    s.Round = 0;
    s.Phase = kPhaseStarCount;
    // Number keeps the total while Score is counted down star by star.
    s.Number = s.Score;
    s.Step = -1;
  }
}

// With 5 stars the calls say "count", "bonus 1th" to "bonus 4th", "bonus 5 st56" and
// "congratulation prize 5 st56". The last two replace the Wait set at the top with a longer one.
void TF1fig::StepStarCount() {
  TLessonState& s = LessonState;
  ++s.Step;
  s.Wait = kWaitAfterCount;
  if (s.Step > s.Number) {
    Phrase = "congratulation prize " + std::to_string(s.Number);
    Phrase += StarSuffix(s.Number);
    s.Wait = kWaitAfterStarTotal;
    PlayPhrase(Phrase);
    s.Step = s.Number;
    s.Phase = kPhaseFarewell;
    s.Round = 0;
  } else if (s.Step == 0) {
    PlayPhrase("count");
  } else {
    // Star k moves from the bar into the big jar.
    if (s.Score > 0) --s.Score;
    if (s.Step == s.Number) {
      Phrase = "bonus " + std::to_string(s.Step);
      Phrase += StarSuffix(s.Step);
      s.Wait = kWaitAfterStarTotal;
      PlayPhrase(Phrase);
    } else {
      PlayPhrase("bonus " + CountingWord(s.Step));
    }
  }
}

void TF1fig::StepFarewell() {
  TLessonState& s = LessonState;
  ++s.Round;
  if (s.Round == 1) {
    s.Wait = kWaitAfterFarewell;
    Phrase = "molod ";
    PlayPhrase(Phrase);
  } else {
    s.Wait = kWaitAfterCount;
    Close();
  }
}

bool TF1fig::OverExitButton(int X, int Y) const {
  return X > BackBuffer->Width() - exit->Width() && Y < exit->Height();
}

// The jar clicked is taken from Step, as the last pointer move set it; X and Y serve only the exit
// button. That button is tested first and so works in every phase, while other clicks during
// counting, prize and farewell do nothing.
void TF1fig::PaintBox1MouseDown(TObject*, platform::TMouseButton, TShiftState, int X, int Y) {
  TLessonState& s = LessonState;
  if (OverExitButton(X, Y)) {
    Close();
    return;
  }
  switch (s.Phase) {
    case kPhaseIntroduction:
      // While Number is 0, during the greeting, a click does not skip. Later, 99 becomes 100 on
      // the next step and passes MaxNumber. Step has to be 0, or that step would say "item99"
      // first.
      if (s.Number != 0) {
        s.Number = kSkipIntroduction;
        s.Step = 0;
      }
      break;
    case kPhaseFreeChoice:
      s.Number = s.Step;
      if (s.Step >= 1) {
        s.Wait = kWaitAfterJarChosen;
        s.Phase = kPhaseCountChosen;
        s.Step = -1;
        PlayClickPhrase(Item(s.Number) + " count");
      }
      break;
    case kPhaseQuiz:
      s.Number = s.Step;
      if (s.Step >= 1) {
        s.Wait = kWaitAfterAnswerChosen;
        s.Phase = kPhaseCountAnswer;
        s.Step = 0;
        PlayClickPhrase(" count");
      }
      break;
    default:
      break;
  }
}

// Step is the highlighted jar only in the two choosing phases; elsewhere it counts, so a move must
// not touch it. The exit button comes before the busy test and still follows the pointer while a
// click phrase plays.
void TF1fig::PaintBox1MouseMove(TObject*, TShiftState, int X, int Y) {
  TLessonState& s = LessonState;
  const int hover = OverExitButton(X, Y) ? 1 : 0;
  if (hover != s.ExitHover) {
    s.ExitHover = hover;
    PaintBox1Paint(this);
  }
  if (ClickPhraseBusy.load() == 1) return;
  if (s.Phase == kPhaseFreeChoice || s.Phase == kPhaseQuiz) {
    const int jar = XYtoIND_3x3(X, Y);
    if (jar != s.Step) {
      s.Step = jar;
      PaintBox1Paint(this);
    }
  }
}

void TF1fig::JarCentre(int jar, int& x, int& y) const {
  const platform::TRect cell = GridGeometry().Cell(jar);
  x = cell.Left + cell.Width() / 2;
  y = cell.Top + cell.Height() / 2;
}

// With no jar highlighted, any arrow goes to jar 1. Otherwise column and row are held within the
// grid, so an arrow pressed at its edge leaves the jar unchanged.
void TF1fig::MoveHighlight(int columns, int rows) {
  TLessonState& s = LessonState;
  if (s.Phase != kPhaseFreeChoice && s.Phase != kPhaseQuiz) return;
  if (ClickPhraseBusy.load() == 1 || MaxNumber < 1) return;
  int jar = 1;
  if (s.Step >= 1) {
    const int column =
        std::clamp(TGridGeometry::ColumnOf(s.Step) + columns, 0, TGridGeometry::kColumns - 1);
    const int row = std::clamp(TGridGeometry::RowOf(s.Step) + rows, 0, TGridGeometry::kRows - 1);
    jar = TGridGeometry::JarIn(column, row);
    if (jar > MaxNumber) return;  // no jar there in a smaller lesson
  }
  // The pointer goes where the highlight goes, so the two never disagree.
  int x = 0, y = 0;
  JarCentre(jar, x, y);
  WarpPointer(x, y);
  // Called directly, so that Step and the picture change now, whether or not moving the pointer
  // raises an event of its own.
  PaintBox1MouseMove(this, 0, x, y);
}

void TF1fig::FormKeyDown(TObject*, std::uint16_t& key, TShiftState) {
  switch (key) {
    case platform::VK_LEFT:
      MoveHighlight(-1, 0);
      break;
    case platform::VK_RIGHT:
      MoveHighlight(1, 0);
      break;
    case platform::VK_UP:
      MoveHighlight(0, -1);
      break;
    case platform::VK_DOWN:
      MoveHighlight(0, 1);
      break;
    case platform::VK_RETURN:
    case platform::VK_SPACE: {
      // A click on the highlighted jar, or on the middle of the scene.
      int x = BackBuffer->Width() / 2;
      int y = BackBuffer->Height() / 2;
      if (LessonState.Step >= 1 &&
          (LessonState.Phase == kPhaseFreeChoice || LessonState.Phase == kPhaseQuiz)) {
        JarCentre(LessonState.Step, x, y);
      }
      PaintBox1MouseDown(this, platform::TMouseButton::mbLeft, 0, x, y);
      break;
    }
    case platform::VK_ESCAPE:
      Close();
      break;
    default:
      break;
  }
}

// Draws again while the value repeats the last one, so that the quiz does not ask for the same jar
// twice running. With n 3 and LastDraw 2, r is 0 or 1 and the result 1 or 2.
int TF1fig::Random1toN(int n) {
  if (n <= 0) return 0;
  // With a single value r would be 0 every time, and with LastDraw also 0 the loop below would not
  // end.
  if (n == 1) return 1;
  int r = 0;
  do {
    r = static_cast<int>(random_() % static_cast<unsigned>(n));
  } while (r == LastDraw);
  LastDraw = r;
  return r + 1;
}

}  // namespace zentrovik
