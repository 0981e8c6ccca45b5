#pragma once
// One builder per area of the main window. Each makes the named controls of its page; the
// features that own a page fill in the rest of its controls here.
class QWidget;
class TPageBuilder;
class TTabSheet;

void BuildSidebar(TPageBuilder &b, QWidget *parent);
void BuildChapEditsPage(TPageBuilder &b, TTabSheet *page);
void BuildDatabasePage(TPageBuilder &b, TTabSheet *page);
void BuildDisc2mkvPage(TPageBuilder &b, TTabSheet *page);
void BuildMkToolsPage(TPageBuilder &b, TTabSheet *page);
void BuildSettingsPage(TPageBuilder &b, TTabSheet *page);
void BuildLanguagesPage(TPageBuilder &b, TTabSheet *page);
