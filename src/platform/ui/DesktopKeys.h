#pragma once

class NavigationController;
class QWidget;
class TabBarController;

// The keys a desktop user expects of every screen, answered in one place for the
// whole application:
//
// - Back: Escape and Alt+Left on a pushed screen do what the navigation bar's back
//   arrow does, in the stack in front (the selected tab's, or the one presented
//   over everything). Escape goes to the widget with the focus first and goes back
//   only when no widget used it; Alt+Left goes back before a widget scrolls sideways
//   or steps through a page's history with it. Nothing happens while a popup
//   (alert, action sheet, dialog) or a pop-up list (a text field's completions, a
//   menu) is up, on the root of a stack, or where the bar shows no back arrow (a
//   screen with a left button of its own). Where the bar shows a button that
//   cancels the screen instead (a presented screen's "取消", marked with the
//   property "cancelsScreen"), Escape presses it.
// - Reload: F5 (and the platform's reload key) pulls the list the user sees in front,
//   as pulling it down does.
// - Return and Enter on a button with the focus press it, as Space does. Buttons of
//   a popup are left to the popup, which answers Return itself, and so are the
//   default buttons of a dialog.
// - Return in the only text field of a screen with exactly one push button presses
//   that button, as a one-field form is sent with its 确定. A field whose Return the
//   screen answers itself (a form that moves from field to field) is left to it.
// - Ctrl+Tab and Ctrl+PgDown select the next tab of the tab bar in front, Ctrl+Shift+Tab
//   and Ctrl+PgUp the one before (round the ends), as a click on its button does;
//   not while the bar is hidden under a pushed screen or something is up.
// - Up and Down while the focus is on no control (a screen that has just come to the
//   front, or nothing) move it to the screen's first control, as Tab does.
//
// The kit's window installs it, as it installs the focus ring.
namespace DesktopKeys {

// Once per application; later calls do nothing.
void install();

// The navigation stack in front in the window of widget, or null when the screen in
// front is not in a stack.
NavigationController *frontStack(QWidget *widget);

// The tab bar controller whose bar is in front in the window of widget, or null when
// none shows (a screen presented over it, its bar hidden under a pushed screen).
TabBarController *frontTabs(QWidget *widget);

} // namespace DesktopKeys
