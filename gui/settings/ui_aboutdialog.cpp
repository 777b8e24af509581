/*
 * Builds the about box in code: a white framed panel holding a centred row of icon and bold title
 * above a centred notice, then an expanding gap and a Close button. setupUi creates and lays out
 * the widgets, then calls retranslateUi to fill in the texts, so retranslateUi can only run after
 * setupUi. Only the Close button is wired here.
 */
#include "ui_aboutdialog.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPixmap>
#include <QSpacerItem>
#include <QVBoxLayout>

void Ui_AboutDialog::setupUi(QDialog *dialog)
{
    // A name the caller has already set is kept; the default name is applied only when none is
    // set.
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("AboutDialog"));
    dialog->resize(525, 408);
    verticalLayout = new QVBoxLayout(dialog);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));

    frame = new QFrame(dialog);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::NoFrame);
    // QLabel derives from QFrame, so the QFrame rule would also give every label inside the panel
    // a border; the QLabel rule takes it off again.
    frame->setStyleSheet(QStringLiteral("QFrame { background-color: rgb(255, 255, 255); "
                                        "border: 1px solid rgb(213, 213, 213); }\n"
                                        "QLabel { border: 0; }"));
    verticalLayout_2 = new QVBoxLayout(frame);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(19);
    // Only the top and bottom margins change, to 24 each; left and right keep the style's
    // defaults.
    const QMargins margins = verticalLayout_2->contentsMargins();
    verticalLayout_2->setContentsMargins(margins.left(), 24, margins.right(), 24);

    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(16);
    // This spacer and horizontalSpacer_2 expand equally on both sides, which centres the icon and
    // title in the row.
    horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout->addItem(horizontalSpacer);
    iconLabel = new QLabel(frame);
    iconLabel->setObjectName(QStringLiteral("iconLabel"));
    iconLabel->setMinimumSize(48, 48);
    iconLabel->setPixmap(QPixmap(QStringLiteral(":/images/icon-48x48.png")));
    iconLabel->setScaledContents(false);
    horizontalLayout->addWidget(iconLabel);
    titleLabel = new QLabel(frame);
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    QFont titleFont = titleLabel->font();
    titleFont.setPointSize(18);
    titleFont.setBold(true);
    titleLabel->setFont(titleFont);
    horizontalLayout->addWidget(titleLabel);
    horizontalSpacer_2 = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout->addItem(horizontalSpacer_2);
    verticalLayout_2->addLayout(horizontalLayout);

    copyrightLabel = new QLabel(frame);
    copyrightLabel->setObjectName(QStringLiteral("copyrightLabel"));
    copyrightLabel->setAlignment(Qt::AlignCenter);
    verticalLayout_2->addWidget(copyrightLabel);
    verticalLayout->addWidget(frame);

    verticalSpacer = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    verticalLayout->addItem(verticalSpacer);

    buttonBox = new QDialogButtonBox(dialog);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setOrientation(Qt::Horizontal);
    buttonBox->setStandardButtons(QDialogButtonBox::Close);
    verticalLayout->addWidget(buttonBox);

    // The texts are set only after every label exists, because retranslateUi writes to each of
    // them.
    retranslateUi(dialog);
    // Close has the reject role, so pressing it emits rejected and closes the dialog with
    // QDialog::Rejected.
    QObject::connect(buttonBox, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    QMetaObject::connectSlotsByName(dialog);
}

void Ui_AboutDialog::retranslateUi(QDialog *dialog)
{
    dialog->setWindowTitle(QCoreApplication::translate("AboutDialog", "Tietoja ohjelmasta"));
    iconLabel->setText(QString());
    titleLabel->setText(QCoreApplication::translate("AboutDialog", "Norvela"));
    copyrightLabel->setText(
        QCoreApplication::translate("AboutDialog", "Laskutusohjelma pienyrityksille. Kaikki oikeudet pidätetään."));
}
