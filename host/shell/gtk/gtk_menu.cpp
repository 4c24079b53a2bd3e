// The default menu bar: the application menu, then File, Edit, View and Window.
#include "shell/gtk/gtk_shell.hpp"

namespace tovel::shell::gtk {
namespace {

// One entry of the action table. The name is what menu items and key bindings refer to after
// "app.", so renaming one means changing those strings too. `window` is null when none of the
// shell's windows is active.
struct MenuAction {
  const char* name;
  void (*run)(GtkShell& shell, WindowEntry* window);
};

void edit(WindowEntry* window, const char* command) {
  if (window) webkit_web_view_execute_editing_command(window->view.get(), command);
}

// Undo and Redo act on the text being typed when a field holds the focus; elsewhere the page keeps its
// own history behind Ctrl+Z and Ctrl+Shift+Z, so the menu hands the page those keys. The script answers
// true when the focus is in a text field, and the view's own editing command then runs.
constexpr const char* kHistoryKeyScript = R"JS(((redo) => {
  const f = document.activeElement;
  const typing = !!f && (f.isContentEditable || f.tagName === "TEXTAREA" ||
    (f.tagName === "INPUT" && !["range", "checkbox", "radio", "button", "submit", "reset", "color", "file"].includes(f.type)));
  if (!typing) (f || document.body).dispatchEvent(new KeyboardEvent("keydown",
    { key: redo ? "Z" : "z", code: "KeyZ", ctrlKey: true, shiftKey: redo, bubbles: true, cancelable: true }));
  return typing;
}))JS";

// Runs the script, whose answer arrives later in the callback. The callback works on the view
// handed back to it, not on the WindowEntry, which may be gone if the window closed in the
// meantime.
void history(WindowEntry* window, bool redo) {
  if (!window) return;
  // The constant is a bare function expression, so the appended argument is what calls it: redo
  // ends the script with "(true)", undo with "(false)".
  const std::string script = std::string(kHistoryKeyScript) + (redo ? "(true)" : "(false)");
  webkit_web_view_evaluate_javascript(
      window->view.get(), script.c_str(), -1, nullptr, nullptr, nullptr,
      [](GObject* view, GAsyncResult* result, gpointer redoing) {
        // A script that failed gives no value here, and then no editing command runs. False means
        // the page has already been sent the key event, so running the command as well would act
        // twice.
        const auto value = adopt(webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr));
        if (value && jsc_value_to_boolean(value.get())) {
          // The user data is a flag carried in the pointer itself, non-null for redo and null for
          // undo, so there is nothing to free.
          webkit_web_view_execute_editing_command(WEBKIT_WEB_VIEW(view),
                                                  redoing ? WEBKIT_EDITING_COMMAND_REDO : WEBKIT_EDITING_COMMAND_UNDO);
        }
      },
      redo ? GINT_TO_POINTER(1) : nullptr);
}

// Must keep static storage: the handlers made in installDefaultMenu hold references to these
// elements for as long as the actions exist.
const MenuAction kActions[] = {
    {"about",
     [](GtkShell&, WindowEntry* window) {
       gtk_show_about_dialog(window ? window->window : nullptr, "program-name", g_get_application_name(), nullptr);
     }},
    {"quit", [](GtkShell& shell, WindowEntry*) { shell.quit(); }},
    {"close", [](GtkShell&, WindowEntry* window) { if (window) gtk_window_close(window->window); }},
    {"undo", [](GtkShell&, WindowEntry* window) { history(window, false); }},
    {"redo", [](GtkShell&, WindowEntry* window) { history(window, true); }},
    {"cut", [](GtkShell&, WindowEntry* window) { edit(window, WEBKIT_EDITING_COMMAND_CUT); }},
    {"copy", [](GtkShell&, WindowEntry* window) { edit(window, WEBKIT_EDITING_COMMAND_COPY); }},
    {"paste", [](GtkShell&, WindowEntry* window) { edit(window, WEBKIT_EDITING_COMMAND_PASTE); }},
    {"select-all", [](GtkShell&, WindowEntry* window) { edit(window, WEBKIT_EDITING_COMMAND_SELECT_ALL); }},
    {"fullscreen",
     [](GtkShell&, WindowEntry* window) {
       if (!window) return;
       // The toggle asks GTK for the present state instead of keeping a flag, so it stays right
       // when the window manager changes the state itself.
       if (gtk_window_is_fullscreen(window->window)) {
         gtk_window_unfullscreen(window->window);
       } else {
         gtk_window_fullscreen(window->window);
       }
     }},
    {"minimize", [](GtkShell&, WindowEntry* window) { if (window) gtk_window_minimize(window->window); }},
    {"zoom",
     [](GtkShell&, WindowEntry* window) {
       if (!window) return;
       if (gtk_window_is_maximized(window->window)) {
         gtk_window_unmaximize(window->window);
       } else {
         gtk_window_maximize(window->window);
       }
     }},
};

// Builds a flat menu in the order given. GMenu copies the label and action strings, so callers may
// pass pointers into short-lived strings.
Ref<GMenu> section(std::initializer_list<std::pair<const char*, const char*>> items) {
  auto menu = adopt(g_menu_new());
  for (const auto& [label, action] : items) g_menu_append(menu.get(), label, action);
  return menu;
}

// The bar takes its own reference to the submenu, which is why the temporary from section() may
// end with the statement.
void appendSubmenu(GMenu* bar, const char* label, const Ref<GMenu>& submenu) {
  g_menu_append_submenu(bar, label, G_MENU_MODEL(submenu.get()));
}

}  // namespace

// Called from onActivate, when the application is already registered, as setting a menu bar
// requires. The handlers keep a reference to the shell, so it must outlive the application's
// actions.
void installDefaultMenu(GtkShell& shell, GtkApplication* app) {
  for (const auto& action : kActions) {
    const auto simple = adopt(g_simple_action_new(action.name, nullptr));
    // The active window is looked up when the action fires, so one set of actions serves whichever
    // window is in front at that moment.
    connectSignal<void(GSimpleAction*, GVariant*)>(simple.get(), "activate", [&shell, &action](GSimpleAction*, GVariant*) {
      action.run(shell, shell.activeWindow());
    });
    // The action map holds its own reference; `simple` gives up ours at the end of each turn.
    g_action_map_add_action(G_ACTION_MAP(app), G_ACTION(simple.get()));
  }
  // Editing keys are left to the web view, which handles them in text fields and the page alike.
  const char* quit[] = {"<Control>q", nullptr};
  const char* close[] = {"<Control>w", nullptr};
  const char* fullscreen[] = {"F11", nullptr};
  // Actions are added under their bare names but addressed with the application's prefix, so
  // "quit" in the table is "app.quit" here and in the menus.
  gtk_application_set_accels_for_action(app, "app.quit", quit);
  gtk_application_set_accels_for_action(app, "app.close", close);
  gtk_application_set_accels_for_action(app, "app.fullscreen", fullscreen);

  // Without setApplicationName, GLib falls back to the program name set in the GtkShell
  // constructor, so the labels read "About tovel" and "Quit tovel".
  const std::string name = g_get_application_name() ? g_get_application_name() : "Tovel";
  const std::string about = "About " + name;
  const std::string quitLabel = "Quit " + name;
  const auto menus = adopt(g_menu_new());
  GMenu* bar = menus.get();
  appendSubmenu(bar, name.c_str(), section({{about.c_str(), "app.about"}, {quitLabel.c_str(), "app.quit"}}));
  appendSubmenu(bar, "File", section({{"Close Window", "app.close"}}));
  appendSubmenu(bar, "Edit",
                section({{"Undo", "app.undo"},
                         {"Redo", "app.redo"},
                         {"Cut", "app.cut"},
                         {"Copy", "app.copy"},
                         {"Paste", "app.paste"},
                         {"Select All", "app.select-all"}}));
  appendSubmenu(bar, "View", section({{"Toggle Full Screen", "app.fullscreen"}}));
  appendSubmenu(bar, "Window", section({{"Minimize", "app.minimize"}, {"Zoom", "app.zoom"}}));
  gtk_application_set_menubar(app, G_MENU_MODEL(bar));
}

}  // namespace tovel::shell::gtk
