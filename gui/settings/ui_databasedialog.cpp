/*
 * Builds the database dialog in code. On the left is a sortable table above a settings group; on
 * the right is a column of open, close, add, remove and edit buttons. The settings group holds
 * number, name and database type fields above a stacked widget with one page for an SQLite file
 * and one for a PostgreSQL server, and beside them a framed icon with a caption. setupUi places
 * the widgets, sets buddies, calls retranslateUi for the texts and shows the PostgreSQL page. No
 * signal is connected here apart from slots found by name.
 */
#include "ui_databasedialog.h"

#include "gui/widgets/icondndframe.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPixmap>
#include <QPushButton>
#include <QSpacerItem>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Sets the object name and returns the same pointer with its own type, so a widget can be created,
// named and stored in one expression.
template <typename T>
T *named(T *object, const char *name)
{
    object->setObjectName(QLatin1String(name));
    return object;
}

} // namespace

void Ui_DatabaseDialog::setupUi(QDialog *dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("DatabaseDialog"));
    dialog->resize(696, 487);
    horizontalLayout_6 = named(new QHBoxLayout(dialog), "horizontalLayout_6");
    // Layouts made here without a parent are taken over by the layout or widget they are later
    // added to.
    verticalLayout_5 = named(new QVBoxLayout(), "verticalLayout_5");

    tableView = named(new QTableView(dialog), "tableView");
    QSizePolicy tablePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // A vertical stretch of 2, against the group box's default of 0, gives the table the extra
    // height when the window grows.
    tablePolicy.setVerticalStretch(2);
    tableView->setSizePolicy(tablePolicy);
    // Only one whole row at a time can be selected, and sorting lets a click on a column header
    // reorder the rows.
    tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableView->setSortingEnabled(true);
    tableView->horizontalHeader()->setStretchLastSection(true);
    tableView->verticalHeader()->setVisible(false);
    verticalLayout_5->addWidget(tableView);

    settingsGroupBox = named(new QGroupBox(dialog), "settingsGroupBox");
    horizontalLayout_3 = named(new QHBoxLayout(settingsGroupBox), "horizontalLayout_3");
    verticalLayout_3 = named(new QVBoxLayout(), "verticalLayout_3");
    formLayout = named(new QFormLayout(), "formLayout");
    numberLabel = named(new QLabel(settingsGroupBox), "numberLabel");
    numberSpinBox = named(new QSpinBox(settingsGroupBox), "numberSpinBox");
    numberSpinBox->setRange(1, 99999);
    numberSpinBox->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    numberSpinBox->setMaximumWidth(100);
    formLayout->addRow(numberLabel, numberSpinBox);
    nameLabel = named(new QLabel(settingsGroupBox), "nameLabel");
    nameLineEdit = named(new QLineEdit(settingsGroupBox), "nameLineEdit");
    formLayout->addRow(nameLabel, nameLineEdit);
    dbTypeLabel = named(new QLabel(settingsGroupBox), "dbTypeLabel");
    dbTypeComboBox = named(new QComboBox(settingsGroupBox), "dbTypeComboBox");
    dbTypeComboBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    formLayout->addRow(dbTypeLabel, dbTypeComboBox);
    verticalLayout_3->addLayout(formLayout);

    // Pages are indexed in the order they are added: sqlitePage is 0 and postgresqlPage is 1.
    stackedWidget = named(new QStackedWidget(settingsGroupBox), "stackedWidget");
    // Created without a parent; the addWidget call below hands it to stackedWidget, which then
    // owns it.
    sqlitePage = named(new QWidget(), "sqlitePage");
    formLayout_2 = named(new QFormLayout(sqlitePage), "formLayout_2");
    // Zero left, top and right margins line the page's fields up with formLayout above; only the
    // bottom margin keeps its default.
    formLayout_2->setContentsMargins(0, 0, 0, formLayout_2->contentsMargins().bottom());
    filenameLabel = named(new QLabel(sqlitePage), "filenameLabel");
    horizontalLayout = named(new QHBoxLayout(), "horizontalLayout");
    filenameLineEdit = named(new QLineEdit(sqlitePage), "filenameLineEdit");
    fileToolButton = named(new QToolButton(sqlitePage), "fileToolButton");
    horizontalLayout->addWidget(filenameLineEdit);
    horizontalLayout->addWidget(fileToolButton);
    formLayout_2->addRow(filenameLabel, horizontalLayout);
    horizontalLayout_2 = named(new QHBoxLayout(), "horizontalLayout_2");
    directoryPushButton = named(new QPushButton(sqlitePage), "directoryPushButton");
    horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout_2->addWidget(directoryPushButton);
    horizontalLayout_2->addItem(horizontalSpacer);
    // Puts the folder button in the field cell of row 1 with an empty label cell, so it sits under
    // the file name field.
    formLayout_2->setLayout(1, QFormLayout::FieldRole, horizontalLayout_2);
    stackedWidget->addWidget(sqlitePage);

    postgresqlPage = named(new QWidget(), "postgresqlPage");
    formLayout_3 = named(new QFormLayout(postgresqlPage), "formLayout_3");
    formLayout_3->setContentsMargins(0, 0, 0, formLayout_3->contentsMargins().bottom());
    dbNameLabel = named(new QLabel(postgresqlPage), "dbNameLabel");
    dbNameLineEdit = named(new QLineEdit(postgresqlPage), "dbNameLineEdit");
    formLayout_3->addRow(dbNameLabel, dbNameLineEdit);
    hostLabel = named(new QLabel(postgresqlPage), "hostLabel");
    horizontalLayout_4 = named(new QHBoxLayout(), "horizontalLayout_4");
    hostLineEdit = named(new QLineEdit(postgresqlPage), "hostLineEdit");
    portLabel = named(new QLabel(postgresqlPage), "portLabel");
    portSpinBox = named(new QSpinBox(postgresqlPage), "portSpinBox");
    portSpinBox->setRange(0, 99999);
    horizontalLayout_4->addWidget(hostLineEdit);
    horizontalLayout_4->addWidget(portLabel);
    horizontalLayout_4->addWidget(portSpinBox);
    formLayout_3->addRow(hostLabel, horizontalLayout_4);
    usernameLabel = named(new QLabel(postgresqlPage), "usernameLabel");
    horizontalLayout_5 = named(new QHBoxLayout(), "horizontalLayout_5");
    usernameLineEdit = named(new QLineEdit(postgresqlPage), "usernameLineEdit");
    passwordLabel = named(new QLabel(postgresqlPage), "passwordLabel");
    passwordLineEdit = named(new QLineEdit(postgresqlPage), "passwordLineEdit");
    // The password is shown masked.
    passwordLineEdit->setEchoMode(QLineEdit::Password);
    horizontalLayout_5->addWidget(usernameLineEdit);
    horizontalLayout_5->addWidget(passwordLabel);
    horizontalLayout_5->addWidget(passwordLineEdit);
    formLayout_3->addRow(usernameLabel, horizontalLayout_5);
    stackedWidget->addWidget(postgresqlPage);
    verticalLayout_3->addWidget(stackedWidget);
    horizontalLayout_3->addLayout(verticalLayout_3);

    verticalLayout_4 = named(new QVBoxLayout(), "verticalLayout_4");
    {
        // A 20-pixel left margin separates the icon frame's column from the fields.
        const QMargins margins = verticalLayout_4->contentsMargins();
        verticalLayout_4->setContentsMargins(20, margins.top(), margins.right(), margins.bottom());
    }
    dndFrame = named(new IconDndFrame(settingsGroupBox), "dndFrame");
    // QLabel derives from QFrame, so without the QLabel rule the icon and its caption would also
    // get the frame's border.
    dndFrame->setStyleSheet(QStringLiteral("QFrame { background-color: rgb(255, 255, 255); "
                                           "border: 1px solid rgb(207, 207, 207); }\n"
                                           "QLabel { border: 0; }"));
    dndFrame->setFrameShape(QFrame::StyledPanel);
    dndFrame->setFrameShadow(QFrame::Raised);
    verticalLayout_2 = named(new QVBoxLayout(dndFrame), "verticalLayout_2");
    verticalLayout_2->setSpacing(3);
    // Tight spacing and margins keep the 48-pixel icon and its caption close together inside the
    // frame.
    verticalLayout_2->setContentsMargins(3, 8, 3, 8);
    iconLabel = named(new QLabel(dndFrame), "iconLabel");
    iconLabel->setMinimumSize(48, 48);
    iconLabel->setPixmap(QPixmap(QStringLiteral(":/images/icon-48x48.png")));
    iconLabel->setAlignment(Qt::AlignCenter);
    verticalLayout_2->addWidget(iconLabel);
    iconTextLabel = named(new QLabel(dndFrame), "iconTextLabel");
    // The caption uses an 8-point font and wraps, inside an area of at least 110 by 42 pixels.
    iconTextLabel->setMinimumSize(110, 42);
    QFont smallFont = iconTextLabel->font();
    smallFont.setPointSize(8);
    iconTextLabel->setFont(smallFont);
    iconTextLabel->setAlignment(Qt::AlignCenter);
    iconTextLabel->setWordWrap(true);
    verticalLayout_2->addWidget(iconTextLabel);
    verticalLayout_4->addWidget(dndFrame);
    // Pushes the icon frame to the top of its column.
    verticalSpacer_2 = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    verticalLayout_4->addItem(verticalSpacer_2);
    horizontalLayout_3->addLayout(verticalLayout_4);
    verticalLayout_5->addWidget(settingsGroupBox);
    horizontalLayout_6->addLayout(verticalLayout_5);

    verticalLayout = named(new QVBoxLayout(), "verticalLayout");
    openPushButton = named(new QPushButton(dialog), "openPushButton");
    closePushButton = named(new QPushButton(dialog), "closePushButton");
    // A fixed 20-pixel gap separates the open and close buttons from add, remove and edit.
    verticalSpacer_3 = new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Fixed);
    addPushButton = named(new QPushButton(dialog), "addPushButton");
    removePushButton = named(new QPushButton(dialog), "removePushButton");
    editPushButton = named(new QPushButton(dialog), "editPushButton");
    // The edit button toggles and starts unchecked, so it stays down until it is pressed again.
    editPushButton->setCheckable(true);
    editPushButton->setChecked(false);
    verticalSpacer = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    verticalLayout->addWidget(openPushButton);
    verticalLayout->addWidget(closePushButton);
    verticalLayout->addItem(verticalSpacer_3);
    verticalLayout->addWidget(addPushButton);
    verticalLayout->addWidget(removePushButton);
    verticalLayout->addWidget(editPushButton);
    verticalLayout->addItem(verticalSpacer);
    horizontalLayout_6->addLayout(verticalLayout);

    // Each label's & shortcut moves the focus to its buddy; with "N&umero:" set in retranslateUi,
    // Alt+U moves the focus to numberSpinBox.
    numberLabel->setBuddy(numberSpinBox);
    nameLabel->setBuddy(nameLineEdit);
    dbTypeLabel->setBuddy(dbTypeComboBox);
    filenameLabel->setBuddy(filenameLineEdit);
    dbNameLabel->setBuddy(dbNameLineEdit);
    hostLabel->setBuddy(hostLineEdit);
    portLabel->setBuddy(portSpinBox);
    usernameLabel->setBuddy(usernameLineEdit);
    passwordLabel->setBuddy(passwordLineEdit);

    // The texts are set once all labels and buttons exist, since retranslateUi writes to each of
    // them.
    retranslateUi(dialog);
    // This must follow the two addWidget calls; index 1 shows postgresqlPage first.
    stackedWidget->setCurrentIndex(1);
    // Connects dialog slots named on_<objectName>_<signal>; for example, a slot
    // on_openPushButton_clicked is tied to openPushButton's clicked signal, which is why every
    // widget is named.
    QMetaObject::connectSlotsByName(dialog);
}

void Ui_DatabaseDialog::retranslateUi(QDialog *dialog)
{
    // Every text is looked up in the DatabaseDialog context; each & marks the letter after it as a
    // shortcut.
    const auto tr = [](const char *text) { return QCoreApplication::translate("DatabaseDialog", text); };
    dialog->setWindowTitle(tr("Yritysvalinta"));
    settingsGroupBox->setTitle(tr("Asetukset"));
    numberLabel->setText(tr("N&umero:"));
    nameLabel->setText(tr("&Nimi:"));
    dbTypeLabel->setText(tr("Tallennus&tapa:"));
    filenameLabel->setText(tr("&Tiedosto:"));
    fileToolButton->setText(tr("..."));
    directoryPushButton->setText(tr("Avaa &kansio"));
    dbNameLabel->setText(tr("Tietokannan &nimi:"));
    hostLabel->setText(tr("P&alvelin:"));
    portLabel->setText(tr("&Portti"));
    usernameLabel->setText(tr("&Käyttäjänimi:"));
    passwordLabel->setText(tr("&Salasana:"));
    iconLabel->setText(QString());
    iconTextLabel->setText(tr("Vedä ja pudota tämä työpöydälle"));
    openPushButton->setText(tr("&Avaa"));
    closePushButton->setText(tr("&Sulje"));
    addPushButton->setText(tr("&Lisää"));
    removePushButton->setText(tr("&Poista"));
    editPushButton->setText(tr("&Muokkaa"));
}
