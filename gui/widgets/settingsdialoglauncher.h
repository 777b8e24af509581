#ifndef NORVELA_SETTINGSDIALOGLAUNCHER_H
#define NORVELA_SETTINGSDIALOGLAUNCHER_H

#include <functional>

class QWidget;
class Registry;

// How the customer and product pickers open the settings dialog with only
// their own tab enabled, so that the user can edit customers or products
// without leaving the picker. The settings dialog lives above the pickers
// and installs its launcher once; while none is installed the pickers' edit
// buttons stay disabled.
//
// A launcher runs the dialog modally on the given parent: it enables only
// the given tab (SettingsDialog::setEnabledTab), selects the given customer
// row when there is one (setSelectedCustomer), and reports whether the
// dialog closed accepted and the id of the record selected last there
// (selectedCustomer() or selectedProduct(), -1 when none). On acceptance the
// registry already holds the edited records.
class SettingsDialogLauncher
{
public:
    enum Tab { CustomersTab = 1, ProductsTab = 2 };

    struct Request {
        Registry *registry = nullptr;
        QWidget *parent = nullptr;
        Tab tab = CustomersTab;
        // The row in the registry's customer list to select; -1 for none.
        int selectedCustomerRow = -1;
    };

    struct Result {
        bool accepted = false;
        int selectedId = -1;
    };

    using Function = std::function<Result(const Request &request)>;

    // An empty function removes the launcher.
    static void install(const Function &launcher);
    static bool isInstalled();
    // Not accepted when no launcher is installed.
    static Result run(const Request &request);
};

#endif
