#ifndef NORVELA_MASTERDATATRANSFER_H
#define NORVELA_MASTERDATATRANSFER_H

#include <QCoreApplication>
#include <QString>

class EditableCustomerTableModel;
class EditableProductTableModel;
class QAbstractItemModel;
class QIODevice;
class Registry;
class QWidget;

// The import and export buttons of the settings dialog's customers and
// products tabs. Each of the four commands does the whole job of its
// button, so that the dialog's slot is one call:
//
//   void SettingsDialog::importCustomers()
//   { MasterDataTransfer::importCustomers(this, m_registry, m_customerModel); }
//   void SettingsDialog::exportCustomers()
//   { MasterDataTransfer::exportCustomers(this, m_registry, m_customerModel, m_customerProxy); }
//
// and the same for products. `parent` is the settings dialog: it parents the
// file dialogs and message boxes, whose title is its window title. The
// imports change only the working copy (rows updated or appended, changed
// stored rows marked edited). Reading stops at the first bad record, which
// is reported: the records before it stay in the working copy, nothing
// after it is read. Nothing reaches the database before the dialog's OK,
// and its Cancel discards the import. The exports write the
// working copy, unsaved rows included, in the order of `shown`: the model
// behind the table view (the working copy itself, or a chain of proxies
// over it). The file dialogs open in, and remember, the settings file's
// "settingsWindow/csvDirectory", and remember the delimiter chosen as
// "settingsWindow/csvFormat" (0 comma, 1 semicolon).
class MasterDataTransfer
{
    Q_DECLARE_TR_FUNCTIONS(SettingsDialog)

public:
    static void importCustomers(QWidget *parent, Registry *registry, EditableCustomerTableModel *model);
    static void importProducts(QWidget *parent, Registry *registry, EditableProductTableModel *model);
    static void exportCustomers(QWidget *parent, Registry *registry, EditableCustomerTableModel *model,
                                const QAbstractItemModel *shown);
    static void exportProducts(QWidget *parent, Registry *registry, EditableProductTableModel *model,
                               const QAbstractItemModel *shown);

    // The readers on an opened device, merging by customer or product
    // number and showing their own messages. csvFormat 1 is ";", else ",".
    static void importCustomersFromCSV(QWidget *parent, EditableCustomerTableModel *model, QIODevice *device,
                                       int csvFormat);
    static void importCustomersFromXML(QWidget *parent, EditableCustomerTableModel *model, QIODevice *device);
    static void importProductsFromCSV(QWidget *parent, EditableProductTableModel *model, QIODevice *device,
                                      int csvFormat);
    static void importProductsFromXML(QWidget *parent, EditableProductTableModel *model, QIODevice *device);

    // The save-file dialog of the exports: the name chosen, empty when
    // cancelled (and then no setting is changed).
    static QString showExportDialog(QWidget *parent, Registry *registry, const QString &title);
};

#endif
