// The default menu bar: the application menu, then File, Edit, View and Window.
#include "shell/gtk/gtk_shell.hpp"

namespace tovel::shell::gtk {
namespace {

struct MenuAction {
  const char* name;
  void (*run)(GtkShell& shell, WindowEntry* window);
};

void edit(WindowEntry* window, const char* command) {
  if (window) webkit_web_view_execute_editing_command(window->view, command);
}

const MenuAction kActions[] = {
    {"about",
     [](GtkShell&, WindowEntry* window) {
       gtk_show_about_dialog(window ? window->window : nullptr, "program-name", g_get_application_name(), nullptr);
     }},
    {"quit", [](GtkShell& shell, WindowEntry*) { shell.quit(); }},
    {"close", [](GtkShell&, WindowEntry* window) { if (window) gtk_window_close(window->window); }},
    {"undo", [](GtkShell&, WindowEntry* window) { edit(window, WEBKIT_EDITING_COMMAND_UNDO); }},
    {"redo", [](GtkShell&, WindowEntry* window) { edit(window, WEBKIT_EDITING_COMMAND_REDO); }},
    {"cut", [](GtkShell&, WindowEntry* window) { edit(window, WEBKIT_EDITING_COMMAND_CUT); }},
    {"copy", [](GtkShell&, WindowEntry* window) { edit(window, WEBKIT_EDITING_COMMAND_COPY); }},
    {"paste", [](GtkShell&, WindowEntry* window) { edit(window, WEBKIT_EDITING_COMMAND_PASTE); }},
    {"select-all", [](GtkShell&, WindowEntry* window) { edit(window, WEBKIT_EDITING_COMMAND_SELECT_ALL); }},
    {"fullscreen",
     [](GtkShell&, WindowEntry* window) {
       if (!window) return;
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

void onAction(GSimpleAction*, GVariant*, gpointer data) {
  auto* shell = static_cast<GtkShell*>(g_object_get_data(G_OBJECT(data), "tovel-shell"));
  const auto* action = static_cast<const MenuAction*>(g_object_get_data(G_OBJECT(data), "tovel-action"));
  action->run(*shell, shell->activeWindow());
}

GMenu* section(std::initializer_list<std::pair<const char*, const char*>> items) {
  GMenu* menu = g_menu_new();
  for (const auto& [label, action] : items) g_menu_append(menu, label, action);
  return menu;
}

void appendSubmenu(GMenu* bar, const char* label, GMenu* submenu) {
  g_menu_append_submenu(bar, label, G_MENU_MODEL(submenu));
  g_object_unref(submenu);
}

}  // namespace

void installDefaultMenu(GtkShell& shell, GtkApplication* app) {
  for (const auto& action : kActions) {
    GSimpleAction* simple = g_simple_action_new(action.name, nullptr);
    g_object_set_data(G_OBJECT(simple), "tovel-shell", &shell);
    g_object_set_data(G_OBJECT(simple), "tovel-action", const_cast<MenuAction*>(&action));
    g_signal_connect(simple, "activate", G_CALLBACK(onAction), simple);
    g_action_map_add_action(G_ACTION_MAP(app), G_ACTION(simple));
    g_object_unref(simple);
  }
  // Editing keys are left to the web view, which handles them in text fields and the page alike.
  const char* quit[] = {"<Control>q", nullptr};
  const char* close[] = {"<Control>w", nullptr};
  const char* fullscreen[] = {"F11", nullptr};
  gtk_application_set_accels_for_action(app, "app.quit", quit);
  gtk_application_set_accels_for_action(app, "app.close", close);
  gtk_application_set_accels_for_action(app, "app.fullscreen", fullscreen);

  const std::string name = g_get_application_name() ? g_get_application_name() : "Tovel";
  const std::string about = "About " + name;
  const std::string quitLabel = "Quit " + name;
  GMenu* bar = g_menu_new();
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
  g_object_unref(bar);
}

}  // namespace tovel::shell::gtk
