#pragma once
// The shell's share of the main window's event handlers: the window events, the main menu, the
// actions, the editors' tab controls and their pop-up menu, and the handlers shared by many
// controls (status reset, key dispatch, help of the chapter tools). The bars' handlers live
// with the bars (BarsUi.h). Handlers of pages not built yet keep their do-nothing targets.
class TFrm_mrv;
class TBindingTable;

// The shell's bindings, added to each window's own table (rules read the window at bind time).
void AddShellBindings(TBindingTable &table);
// Targets of the shell's handlers and the window sides of the editor dispatch (menus, tab
// controls), for this window.
void InstallShellHandlers(TFrm_mrv &window);
// Fills the tab pop-up menu PoM_PgC_TabHelper with its items.
void BuildTabPopupMenu(TFrm_mrv &window);
