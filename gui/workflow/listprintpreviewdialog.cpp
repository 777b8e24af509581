/*
 * Builds the extra tool bar that the list report previews share, with search, column toggles and
 * sorting, and wires it to the list model that each subclass provides. setupListToolBar reads the
 * group's stored columns, sort key and orientation. It makes one checkable action per column and
 * passes the model a mask in which bit i is set when column i is shown. toggleColumn and sortRows
 * change that mask or the sort and redraw without a new search. saveSettings writes the same three
 * values back under the group, then lets the base dialog store its own.
 */
#include "listprintpreviewdialog.h"

#include "db/registry.h"
#include "db/settingsfilewrite.h"
#include "print/listreportprintmodel.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QSettings>
#include <QToolBar>
#include <QVBoxLayout>

// The group named here is where setupListToolBar reads, and saveSettings writes, this report's
// columns, sort key and orientation.
ListPrintPreviewDialog::ListPrintPreviewDialog(Registry *registry, const QString &settingsGroup, QWidget *parent)
    : PrintPreviewDialog(registry, parent),
      m_settingsGroup(settingsGroup)
{
}

ListPrintPreviewDialog::~ListPrintPreviewDialog() = default;

void ListPrintPreviewDialog::setupListToolBar(const QList<Column> &columns)
{
    // Index 1 of the main layout places this bar right below the main tool bar, which setupUi
    // added first.
    m_listToolBar = new QToolBar(this);
    m_listToolBar->setObjectName(QStringLiteral("listToolBar"));
    m_listToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    mainLayout()->insertWidget(1, m_listToolBar);

    m_searchAction = m_listToolBar->addAction(QIcon(QStringLiteral(":/images/edit-find.svg")), tr("&Haku"));
    m_searchAction->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_F));
    m_searchAction->setToolTip(tr("Haku (Ctrl+F)"));
    connect(m_searchAction, &QAction::triggered, this, &ListPrintPreviewDialog::showSearchDialog);
    m_optionsAction = m_listToolBar->addAction(QIcon(QStringLiteral(":/images/configure.svg")), tr("&Näytä"));
    m_optionsAction->setToolTip(tr("Näytä/piilota sarake"));
    connect(m_optionsAction, &QAction::triggered, this, &ListPrintPreviewDialog::showOptionsMenu);
    m_listToolBar->addSeparator();
    auto *sortLabel = new QLabel(tr("Lajittele:"), m_listToolBar);
    sortLabel->setContentsMargins(6, 0, 6, 0);
    m_listToolBar->addWidget(sortLabel);
    m_sortComboBox = new QComboBox(m_listToolBar);
    m_sortComboBox->setObjectName(QStringLiteral("sortComboBox"));
    // The box's entries follow the columns' order, so a box index is also an index into
    // m_columnKeys and a bit position in the column mask.
    for (const Column &column : columns)
        m_sortComboBox->addItem(column.title);
    m_listToolBar->addWidget(m_sortComboBox);
    // The signal is connected only after the items are added, so filling the box sorts nothing;
    // the setCurrentIndex at the end can.
    connect(m_sortComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ListPrintPreviewDialog::sortRows);

    QSettings *settings = registry()->appSettings();
    settings->beginGroup(m_settingsGroup);
    // The value is stored as comma-joined column keys. Empty pieces are dropped, so a missing or
    // empty value gives an empty list.
    QStringList shown = settings->value(QStringLiteral("columns")).toString().split(QLatin1Char(','),
                                                                                    Qt::SkipEmptyParts);
    const QString sortKey = settings->value(QStringLiteral("sort")).toString();
    const bool landscape = settings->value(QStringLiteral("orientation")).toString() == QLatin1String("landscape");
    settings->endGroup();
    // No model has run yet, so the redraw inside setOrientation draws nothing; it only records the
    // orientation and checks the matching action.
    setOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);

    // An empty list falls back to the columns marked shownByDefault. This happens on first use,
    // and also when every column was hidden at save time, since that stores an empty string.
    if (shown.isEmpty()) {
        for (const Column &column : columns) {
            if (column.shownByDefault)
                shown << column.key;
        }
    }
    int flags = 0;
    int sort = 0;
    // A column's position is its bit. For the invoice columns with only number and date shown,
    // bits 0 and 1 give flags 3. A stored sort key that matches no column, including an empty one,
    // leaves sort at 0.
    for (int index = 0; index < columns.size(); ++index) {
        const Column &column = columns.at(index);
        auto *action = new QAction(column.title, this);
        action->setCheckable(true);
        action->setChecked(shown.contains(column.key));
        // Each action captures its own index in the lambda, so toggling it reaches toggleColumn.
        connect(action, &QAction::triggered, this, [this, index] { toggleColumn(index); });
        m_columnActions << action;
        m_columnKeys << column.key;
        if (action->isChecked())
            flags |= 1 << index;
        if (column.key == sortKey)
            sort = index;
    }
    listModel()->setColumnFlags(flags);
    // The box already stands at 0 after its first addItem, so a stored sort of 0 emits nothing.
    // Any other index emits currentIndexChanged, which sorts the model through sortRows.
    m_sortComboBox->setCurrentIndex(sort);
}

QList<ListPrintPreviewDialog::Column> ListPrintPreviewDialog::invoiceColumns()
{
    return {{QStringLiteral("number"), tr("Laskun numero"), true},
            {QStringLiteral("date"), tr("Päivämäärä"), true},
            {QStringLiteral("dueDate"), tr("Eräpäivä"), true},
            {QStringLiteral("deliveryDate"), tr("Toimituspäivä"), false},
            {QStringLiteral("customerNumber"), tr("Asiakasnumero"), true},
            {QStringLiteral("customerName"), tr("Asiakkaan nimi"), true}};
}

QAction *ListPrintPreviewDialog::searchAction() const
{
    return m_searchAction;
}

int ListPrintPreviewDialog::sortColumn() const
{
    // An empty box reports -1; this maps it to column 0.
    return qMax(0, m_sortComboBox->currentIndex());
}

void ListPrintPreviewDialog::showOptionsMenu()
{
    QMenu menu(this);
    menu.addActions(m_columnActions);
    QWidget *button = m_listToolBar->widgetForAction(m_optionsAction);
    // The menu opens under the options button when the tool bar shows that button, and at the
    // mouse pointer otherwise.
    menu.exec(button ? button->mapToGlobal(button->rect().bottomLeft()) : QCursor::pos());
}

// The argument is not read. The mask is rebuilt from every action's checked state, with the same
// bit layout as setupListToolBar, and then the preview is redrawn.
void ListPrintPreviewDialog::toggleColumn(int)
{
    int flags = 0;
    for (int index = 0; index < m_columnActions.size(); ++index) {
        if (m_columnActions.at(index)->isChecked())
            flags |= 1 << index;
    }
    listModel()->setColumnFlags(flags);
    redrawPrintPreview();
}

void ListPrintPreviewDialog::sortRows(int index)
{
    // The subclass sorts its model first, so the redraw shows the rows in the new order.
    sortModel(index);
    redrawPrintPreview();
}

void ListPrintPreviewDialog::saveSettings(SettingsFileWrite *write)
{
    QStringList shown;
    for (int index = 0; index < m_columnActions.size(); ++index) {
        if (m_columnActions.at(index)->isChecked())
            shown << m_columnKeys.at(index);
    }
    // A box with no selection (-1) stores an empty sort key, which setupListToolBar later maps to
    // column 0.
    const int sort = m_sortComboBox->currentIndex();
    write->beginGroup(m_settingsGroup);
    write->setValue(QStringLiteral("sort"), sort >= 0 ? m_columnKeys.value(sort) : QString());
    write->setValue(QStringLiteral("columns"), shown.join(QLatin1Char(',')));
    write->setValue(QStringLiteral("orientation"),
                    orientation() == QPageLayout::Landscape ? QStringLiteral("landscape")
                                                            : QStringLiteral("portrait"));
    write->endGroup();
    // The base class then writes the window geometry and zoom under its own group.
    PrintPreviewDialog::saveSettings(write);
}
