#ifndef NORVELA_UI_PRINTPREVIEWDIALOG_H
#define NORVELA_UI_PRINTPREVIEWDIALOG_H

#include <QCoreApplication>
#include <QDialog>

// The preview window's form holds no widgets: the window builds its tool
// bar and preview in code. It names, sizes and titles the window.
class Ui_PrintPreviewDialog
{
public:
    void setupUi(QDialog *dialog)
    {
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QStringLiteral("PrintPreviewDialog"));
        dialog->resize(640, 480);
        retranslateUi(dialog);
    }

    void retranslateUi(QDialog *dialog)
    {
        dialog->setWindowTitle(QCoreApplication::translate("PrintPreviewDialog", "Tulosteen esikatselu"));
    }
};

#endif
