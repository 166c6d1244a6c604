/*
 * Runs the view commands against a plain state and a fake host, and compares the view, cursors,
 * key code, report pane and redraw count with a table. Small factories wrap a handler call in a
 * TAction, and Locked and WithPane wrap such an action once more, so a table row is a start view,
 * an action and the wanted result. The parameterised test builds a fresh TWorld for each row, so
 * no row depends on another. Two separate tests look at what a row cannot express: the pixels of
 * an uncovered chart, and the drag fields between press and release.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "analyzer/view/FakeViewHost.h"
#include "analyzer/view/Navigation.h"

namespace ruva::analyzer::view {
namespace {

using testing::StateWithView;
using testing::TFakeViewHost;

// One case's whole world. Actions get it by reference, so the handlers change exactly what the
// test checks afterwards. The key starts at -1, which is also TNavCase's default, so rows without
// a key press pass the key check unchanged.
struct TWorld {
  TAnalyzerState s;
  TFakeViewHost host;
  int key = -1;  // a key handler's key code after the call
};

using TAction = std::function<void(TWorld&)>;

// Repeats go to the same world, so each click starts from the view the last one left. Eight
// zoom-ins from 0..2047 reach 16 samples after seven, and the eighth must change nothing.
TAction Click(void (*handler)(TAnalyzerState&, IViewHost&), int times = 1) {
  return [=](TWorld& w) {
    for (int i = 0; i < times; ++i) handler(w.s, w.host);
  };
}

// FormKeyDown works on w.key itself. The table expects 0 there for a key the view used and the
// original code for one it let pass.
TAction Key(int code, TShiftState shift = {}) {
  return [=](TWorld& w) {
    w.key = code;
    FormKeyDown(w.s, w.host, w.key, shift);
  };
}

// The y of 100 is inside the 197-pixel chart; the cases vary the button and x alone.
TAction Chart(EMouseButton button, int x) {
  return [=](TWorld& w) { PaintBox1MouseDown(w.s, w.host, button, x, 100); };
}

// A press at x0 on the overview strip, moves to each (x, y), then release.
TAction Drag(int x0, std::initializer_list<std::pair<int, int>> moves) {
  // The action runs long after the call that built it, when the array behind the initializer list
  // is gone. The moves are therefore copied into a vector, which the lambda captures by value.
  std::vector<std::pair<int, int>> path(moves);
  return [=](TWorld& w) {
    PaintBox2MouseDown(w.s, w.host, EMouseButton::Left, x0, 4);
    for (auto [x, y] : path) PaintBox2MouseMove(w.s, w.host, x, y);
    // The release belongs to the action because the test expects DragActive to be 0 after each
    // row.
    PaintBox2MouseUp(w.s);
  };
}

TAction Wheel(int x, bool zoomIn, int notches = 1) {
  return [=](TWorld& w) {
    // The pointer stays at the same x for all notches, while the sample under it is worked out
    // from the view the previous notch left.
    for (int i = 0; i < notches; ++i) ChartWheelZoom(w.s, w.host, x, zoomIn);
  };
}
TAction WheelScroll(bool right) {
  return [=](TWorld& w) { ChartWheelScroll(w.s, w.host, right); };
}
// The lock is set just before the action and stays set, so a locked row must give the same numbers
// as its unlocked twin.
TAction Locked(TAction action) {
  return [=](TWorld& w) {
    w.s.ScreenLock = 1;
    action(w);
  };
}

// Shows the pane before the action. A row using this expects the pane to be hidden afterwards
// unless it sets wantPane.
TAction WithPane(TAction action) {
  return [=](TWorld& w) {
    w.host.paneVisible = true;
    action(w);
  };
}

// View bounds are inclusive sample numbers: 100..355 is 256 samples. The trailing defaults
// describe a row that presses no key, ends with the pane hidden and leaves both cursors at the
// buffer's ends; the members are filled by position, so a row that sets a later one must spell out
// those before it.
struct TNavCase {
  const char* name;
  int first, last;  // view before
  TAction action;
  int wantFirst, wantLast;
  // Counts pictures drawn, so a command that leaves the view alone can be told from one that
  // redraws the same view.
  int wantRedraws;
  int wantKey = -1;  // -1: not a key case
  bool wantPane = false;
  int wantCursor1 = 0, wantCursor2 = 2047;
};

class Navigation : public ::testing::TestWithParam<TNavCase> {};

TEST_P(Navigation, MovesTheViewAndRedraws) {
  const TNavCase& c = GetParam();
  TWorld w{StateWithView(c.first, c.last), {}};
  w.s.Cursor1 = 0;
  w.s.Cursor2 = 2047;
  // Replaces the helper's 256 so that finding the trigger has room on both sides: a 256-sample
  // view centred on 1000 starts at 1000 - 128 = 872.
  w.s.PreTriggerOffset = 1000;
  c.action(w);
  EXPECT_EQ(w.s.ViewFirst, c.wantFirst);
  EXPECT_EQ(w.s.ViewLast, c.wantLast);
  EXPECT_EQ(w.host.redraws, c.wantRedraws);
  EXPECT_EQ(w.host.paneVisible, c.wantPane);
  EXPECT_EQ(w.key, c.wantKey);
  EXPECT_EQ(w.s.Cursor1, c.wantCursor1);
  EXPECT_EQ(w.s.Cursor2, c.wantCursor2);
  EXPECT_EQ(w.s.DragActive, 0);
  // Without a redraw the readouts were not written in this world, and Text would return its
  // "<unset>" marker.
  if (c.wantRedraws > 0) {
    EXPECT_EQ(w.host.Text(EReadout::Label22), std::to_string(c.wantFirst));
    EXPECT_EQ(w.host.Text(EReadout::Label23), std::to_string(c.wantLast));
  }
}

TAction CenterAt(int p) {
  return [=](TWorld& w) { CenterView(w.s, w.host, p); };
}
// The cursor is moved only for the click and put back at once, since the shared checks expect the
// cursors at their defaults. The int16_t cast matches the state's field.
TAction FindCursor1At(int p) {
  return [=](TWorld& w) {
    w.s.Cursor1 = static_cast<std::int16_t>(p);
    Lab_C1PosClick(w.s, w.host);
    w.s.Cursor1 = 0;
  };
}
TAction FindCursor2At(int p) {
  return [=](TWorld& w) {
    w.s.Cursor2 = static_cast<std::int16_t>(p);
    Lab_C2PosClick(w.s, w.host);
    w.s.Cursor2 = 2047;
  };
}

// The members stand in the order Shift, Ctrl, Alt. In the table Ctrl alone steps 16 samples, while
// Shift or Alt on top of it cuts the step to 1.
constexpr TShiftState kCtrl{false, true, false};
constexpr TShiftState kCtrlShift{true, true, false};
constexpr TShiftState kCtrlAlt{false, true, true};

// Expected numbers follow from the view's length. A quarter of 256 samples is 64, so 100 becomes
// 36 or 164; a quarter of 2 samples is 0, which redraws in place. Ten pixels on the 457-pixel
// strip are 10 * 2048 / 457 = 44.8, expected as 45. Wheeling in at x = 100 on 960..1087 points at
// 960 + 25 = 985; with 64 samples left the pointer lies 12 samples in, so the view starts at 973.
// Buttons at a buffer end skip the redraw, but Page Up and Page Down there still redraw and use up
// the key.
INSTANTIATE_TEST_SUITE_P(
    Commands, Navigation,
    ::testing::Values(
        // Zoom in from the full buffer, click by click, and the eighth click.
        TNavCase{"ZoomIn1", 0, 2047, Click(ZoomInClick), 512, 1535, 1},
        TNavCase{"ZoomIn2", 512, 1535, Click(ZoomInClick), 768, 1279, 1},
        TNavCase{"ZoomIn3", 768, 1279, Click(ZoomInClick), 896, 1151, 1},
        TNavCase{"ZoomIn4", 896, 1151, Click(ZoomInClick), 960, 1087, 1},
        TNavCase{"ZoomIn5", 960, 1087, Click(ZoomInClick), 992, 1055, 1},
        TNavCase{"ZoomIn6", 992, 1055, Click(ZoomInClick), 1008, 1039, 1},
        TNavCase{"ZoomIn7", 1008, 1039, Click(ZoomInClick), 1016, 1031, 1},
        TNavCase{"ZoomInEighthDoesNothing", 0, 2047, Click(ZoomInClick, 8), 1016, 1031, 7},
        TNavCase{"ZoomOutAroundCentre", 1016, 1031, Click(ZoomOutClick), 1008, 1039, 1},
        TNavCase{"ZoomOutAtStart", 0, 15, Click(ZoomOutClick), 0, 31, 1},
        TNavCase{"ZoomOutAtEnd", 2032, 2047, Click(ZoomOutClick), 2016, 2047, 1},
        TNavCase{"ZoomOutToFull", 512, 1535, Click(ZoomOutClick), 0, 2047, 1},
        TNavCase{"ZoomOutAtFullDoesNothing", 0, 2047, Click(ZoomOutClick), 0, 2047, 0},
        TNavCase{"ZoomOutFromLoadedLongWindow", 100, 1200, Click(ZoomOutClick), 0, 2047, 1},
        TNavCase{"ZoomOutFrom2047Samples", 1, 2047, Click(ZoomOutClick), 0, 2047, 1},
        // Scrolling.
        TNavCase{"PageLeft", 100, 355, Click(Button1Click), 0, 255, 1},
        TNavCase{"PageRight", 1700, 1955, Click(Button5Click), 1792, 2047, 1},
        TNavCase{"QuarterLeft", 100, 355, Click(Button2Click), 36, 291, 1},
        TNavCase{"QuarterRight", 100, 355, Click(Button4Click), 164, 419, 1},
        TNavCase{"QuarterRightStopsAtEnd", 1780, 2035, Click(Button4Click), 1792, 2047, 1},
        TNavCase{"QuarterLeftAtStartDoesNothing", 0, 255, Click(Button2Click), 0, 255, 0},
        TNavCase{"PageLeftAtStartDoesNothing", 0, 255, Click(Button1Click), 0, 255, 0},
        TNavCase{"QuarterRightAtEndDoesNothing", 1792, 2047, Click(Button4Click), 1792, 2047, 0},
        TNavCase{"PageRightAtEndDoesNothing", 1792, 2047, Click(Button5Click), 1792, 2047, 0},
        TNavCase{"QuarterOfATinyWindowKeepsIt", 100, 101, Click(Button2Click), 100, 101, 1},
        TNavCase{"QuarterRightOfATinyWindowKeepsIt", 100, 102, Click(Button4Click), 100, 102, 1},
        // Find: centre on a sample, keeping the length.
        TNavCase{"CenterAtZero", 500, 755, CenterAt(0), 0, 255, 1},
        TNavCase{"CenterAtEnd", 500, 755, CenterAt(2047), 1792, 2047, 1},
        TNavCase{"FindCursor1", 500, 755, FindCursor1At(1000), 872, 1127, 1},
        TNavCase{"FindCursor2", 500, 755, FindCursor2At(2047), 1792, 2047, 1},
        TNavCase{"FindTrigger", 0, 255, Click(Button3Click), 872, 1127, 1},
        // Cursor clicks on the chart, view 100..163 (8 pixels per sample).
        TNavCase{"LeftClickAtZero", 100, 163, Chart(EMouseButton::Left, 0), 100, 163, 0, -1, false,
                 100, 2047},
        TNavCase{"LeftClickAtRightEdge", 100, 163, Chart(EMouseButton::Left, 511), 100, 163, 0, -1,
                 false, 163, 2047},
        TNavCase{"RightClickPlacesCursor2", 100, 163, Chart(EMouseButton::Right, 87), 100, 163, 0,
                 -1, false, 0, 110},
        TNavCase{"MiddleClickDoesNothing", 100, 163, Chart(EMouseButton::Middle, 87), 100, 163, 0,
                 -1, false, 0, 2047},
        // Dragging the overview bar (view 0..255: the bar is x = 0..56).
        TNavCase{"DragTenPixels", 0, 255, Drag(10, {{20, 4}}), 45, 300, 1},
        TNavCase{"DragStopsAtBufferEnd", 1700, 1955, Drag(400, {{430, 4}}), 1792, 2047, 1},
        TNavCase{"DragAtEndDoesNotRedraw", 1792, 2047, Drag(420, {{430, 4}}), 1792, 2047, 0},
        TNavCase{"PressBesideTheBarDoesNothing", 0, 255, Drag(100, {{110, 4}}), 0, 255, 0},
        TNavCase{"MovesOutsideTheStripIgnored", 0, 255,
                 Drag(10, {{20, 10}, {20, -1}, {-1, 4}, {458, 4}, {20, 4}}), 45, 300, 1},
        TNavCase{"DragBackAndForth", 0, 255, Drag(10, {{20, 4}, {10, 4}, {9, 0}}), 0, 255, 2},
        TNavCase{"MoveAfterReleaseIgnored", 0, 255,
                 [](TWorld& w) {
                   // An empty move list gives a press and a release on the bar. The later move is
                   // inside the strip, so only the ended drag can make it have no effect.
                   Drag(10, {})(w);
                   PaintBox2MouseMove(w.s, w.host, 30, 4);
                 },
                 0, 255, 0},
        // Keys.
        TNavCase{"CtrlPageDown", 100, 355, Key(kVkNext, kCtrl), 116, 371, 1, 0},
        TNavCase{"CtrlShiftPageDown", 100, 355, Key(kVkNext, kCtrlShift), 101, 356, 1, 0},
        TNavCase{"CtrlAltPageDown", 100, 355, Key(kVkNext, kCtrlAlt), 101, 356, 1, 0},
        TNavCase{"PageDownAtEnd", 1792, 2047, Key(kVkNext, kCtrl), 1792, 2047, 1, 0},
        TNavCase{"CtrlPageUp", 100, 355, Key(kVkPrior, kCtrl), 84, 339, 1, 0},
        TNavCase{"CtrlPageUpNearStart", 5, 260, Key(kVkPrior, kCtrl), 0, 255, 1, 0},
        TNavCase{"PageUpAtStart", 0, 255, Key(kVkPrior), 0, 255, 1, 0},
        TNavCase{"Home", 500, 755, Key(kVkHome), 0, 255, 1, 0},
        TNavCase{"End", 500, 755, Key(kVkEnd), 1792, 2047, 1, 0},
        TNavCase{"OtherKeyPasses", 500, 755, Key('A', kCtrl), 500, 755, 0, 'A'},
        TNavCase{"KeysPassWhilePaneIsShown", 500, 755, WithPane(Key(kVkHome)), 500, 755, 0,
                 kVkHome, true},
        // The report pane swallows the first click of a view command; the chart
        // it uncovers is drawn again.
        TNavCase{"PaneHiddenByFirstClick", 0, 2047, WithPane(Click(ZoomInClick)), 0, 2047, 1},
        TNavCase{"SecondClickZooms", 0, 2047, WithPane(Click(ZoomInClick, 2)), 512, 1535, 2},
        TNavCase{"PaneHiddenByScroll", 100, 355, WithPane(Click(Button1Click)), 100, 355, 1},
        TNavCase{"PaneHiddenByFind", 100, 355, WithPane(Click(Button3Click)), 100, 355, 1},
        TNavCase{"TriggerEventsSwitchRedraws", 100, 355, Click(CheckBox2Click), 100, 355, 1},
        // The wheel: the sample under the pointer stays there where the buffer allows.
        TNavCase{"WheelInAtTheCentreIsZoomIn", 0, 2047, Wheel(256, true), 512, 1535, 1},
        TNavCase{"WheelInAtTheLeftEdge", 0, 2047, Wheel(0, true), 0, 1023, 1},
        TNavCase{"WheelInAtTheRightEdge", 0, 2047, Wheel(511, true), 1022, 2045, 1},
        TNavCase{"WheelInKeepsThePointedSample", 960, 1087, Wheel(100, true), 973, 1036, 1},
        TNavCase{"WheelOutKeepsThePointedSample", 960, 1087, Wheel(100, false), 935, 1190, 1},
        TNavCase{"WheelOutAtTheStart", 0, 15, Wheel(0, false), 0, 31, 1},
        TNavCase{"WheelOutAtTheEnd", 2032, 2047, Wheel(511, false), 2016, 2047, 1},
        TNavCase{"WheelOutPushedBackInside", 1792, 2047, Wheel(0, false), 1536, 2047, 1},
        TNavCase{"WheelInAtTheSmallestDoesNothing", 1016, 1031, Wheel(300, true), 1016, 1031, 0},
        TNavCase{"WheelOutAtTheLargestDoesNothing", 0, 2047, Wheel(300, false), 0, 2047, 0},
        TNavCase{"WheelOutFromALongLoadedWindow", 100, 1200, Wheel(300, false), 0, 2047, 1},
        TNavCase{"WheelDownToTheSmallest", 0, 2047, Wheel(256, true, 9), 1016, 1031, 7},
        TNavCase{"WheelWithLockMovesAlike", 0, 2047, Locked(Wheel(0, true)), 0, 1023, 1},
        TNavCase{"WheelScrollRight", 100, 355, WheelScroll(true), 164, 419, 1},
        TNavCase{"WheelScrollLeft", 100, 355, WheelScroll(false), 36, 291, 1},
        TNavCase{"WheelScrollAtTheEndDoesNothing", 1792, 2047, WheelScroll(true), 1792, 2047, 0},
        TNavCase{"PaneHiddenByTheWheel", 0, 2047, WithPane(Wheel(256, true)), 0, 2047, 1},
        TNavCase{"PaneHiddenByTheWheelScroll", 100, 355, WithPane(WheelScroll(true)), 100, 355,
                 1}),
    [](const auto& info) { return info.param.name; });

// What changed while the report pane covered the chart shows as soon as a
// view command hides the pane: the trigger mark at the new trigger point, the
// readouts in the new clock.
TEST(NavigationPane, TheUncoveredChartIsDrawnFromTheState) {
  TAnalyzerState s = StateWithView(0, 2047);
  TFakeViewHost host;
  // The first picture puts the mark at 256 and the readouts in the old clock. Without it, the
  // checks for leftovers below would prove nothing.
  RedrawView(s, host, s.ViewFirst, s.ViewLast);
  host.paneVisible = true;
  s.PreTriggerOffset = 1024;
  s.SampleTime = 500;
  // This click hides the pane and does not zoom, so the view stays 0..2047 and the pixel sums are
  // simple: 2048 samples on 512 pixels are 4 per pixel, which puts 1024 at x = 256 and 256 at x =
  // 64.
  ZoomInClick(s, host);
  EXPECT_FALSE(host.paneVisible);
  EXPECT_EQ(s.ViewFirst, 0);
  EXPECT_EQ(s.ViewLast, 2047);
  EXPECT_EQ(host.chart.At(256, 100), kRed) << "the mark at 1024";
  EXPECT_EQ(host.chart.At(64, 100), kBlack) << "none left at 256";
  // Cursor 2 is at sample 2047, and 2047 * 500 us is 1023500 us.
  EXPECT_EQ(host.Text(EReadout::Lab_C2Pos), "1023500us");
}

TEST(NavigationDrag, ReleaseOfAnyButtonEndsIt) {
  TAnalyzerState s = StateWithView(0, 255);
  TFakeViewHost host;
  PaintBox2MouseDown(s, host, EMouseButton::Right, 10, 4);
  EXPECT_EQ(s.DragActive, 0) << "only the left button drags";
  PaintBox2MouseDown(s, host, EMouseButton::Left, 56, 4);  // the bar's last pixel
  EXPECT_EQ(s.DragActive, 1);
  // The press stores its x, from which the next move measures its distance.
  EXPECT_EQ(s.DragLastX, 56);
  PaintBox2MouseMove(s, host, 457, 9);  // the strip's far edge still counts
  // From 56 to 457 is 401 pixels, about 1797 samples. The view stops at 1792, the last start that
  // leaves room for 256 samples.
  EXPECT_EQ(s.ViewFirst, 1792);
  // The stored x follows the pointer even though the view was stopped short.
  EXPECT_EQ(s.DragLastX, 457);
  // The release takes no button, so letting go of any of them ends the drag.
  PaintBox2MouseUp(s);
  EXPECT_EQ(s.DragActive, 0);
}

}  // namespace
}  // namespace ruva::analyzer::view
