#ifndef NORVELA_LISTPRINTPREVIEWDIALOG_H
#define NORVELA_LISTPRINTPREVIEWDIALOG_H

#include "gui/workflow/printpreviewdialog.h"

#include <QList>
#include <QString>
#include <QStringList>

class ListReportPrintModel;
class QComboBox;

// What the invoice list and payment journal previews share: a second tool
// bar with the search command, a menu that shows or hides each report
// column and a sort box, and the chosen columns, sort column and
// orientation kept in a settings group of their own. Column and sort
// changes redraw the rows already fetched; only a search runs the model.
class ListPrintPreviewDialog : public PrintPreviewDialog
{
    Q_OBJECT
public:
    ~ListPrintPreviewDialog() override;

protected:
    struct Column
    {
        QString key;
        QString title;
        bool shownByDefault;
    };

    ListPrintPreviewDialog(Registry *registry, const QString &settingsGroup, QWidget *parent);

    // Builds the second tool bar and applies the stored choices to the
    // model; the subclass calls it once its model exists.
    void setupListToolBar(const QList<Column> &columns);
    virtual ListReportPrintModel *listModel() const = 0;
    // The model's own sort by a column of the report.
    virtual void sortModel(int column) = 0;

    // The invoice columns both reports begin with: number, dates and
    // customer.
    static QList<Column> invoiceColumns();
    QAction *searchAction() const;
    int sortColumn() const;

    void saveSettings(SettingsFileWrite *write) override;

protected slots:
    virtual void showSearchDialog() = 0;
    void showOptionsMenu();
    void toggleColumn(int index);
    void sortRows(int index);

private:
    QString m_settingsGroup;
    QToolBar *m_listToolBar = nullptr;
    QAction *m_searchAction = nullptr;
    QAction *m_optionsAction = nullptr;
    QComboBox *m_sortComboBox = nullptr;
    QList<QAction *> m_columnActions;
    QStringList m_columnKeys;
};

#endif
