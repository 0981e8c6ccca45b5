// The gui library gathers the widgets of every subsystem's ui/ folder.
namespace morvane_gui_anchor {
int anchor() { return 0; }
}
