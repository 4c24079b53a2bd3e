// The GTK shell without a display: the loop cannot start, and whatever waits for the main thread is
// answered instead of hanging.
#include "shell/gtk/gtk_shell.hpp"

#include <cstdlib>

#include <gtest/gtest.h>

namespace tovel::shell::gtk {
namespace {

TEST(GtkShell, WithoutADisplayTheLoopFailsAndDialogsAreAnsweredWithItsText) {
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  GtkShell shell;
  const auto ran = shell.run();
  ASSERT_FALSE(ran.has_value());
  EXPECT_EQ(ran.error(), "cannot open the display (none)");

  const auto saved = shell.saveDialog({});
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error(), "the event loop has stopped");
  const auto asked = shell.messageDialog({});
  ASSERT_FALSE(asked.has_value());
  EXPECT_EQ(asked.error(), "the event loop has stopped");
  EXPECT_FALSE(shell.callerWindow({1}).has_value());
}

}  // namespace
}  // namespace tovel::shell::gtk
