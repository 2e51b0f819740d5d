/*
 * Fills each hook with a lambda that opens the matching standard Qt dialog modally and turns its
 * outcome into the hook's return value. A caller takes the returned set and can replace single
 * hooks in its copy.
 */
#include "ViewHooks.h"

#include "PreviewUnit.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>

ViewHooks ViewHooks::defaults() {
    ViewHooks h;
    h.message = [](QWidget* parent, const QString& title, const QString& text) {
        QMessageBox::warning(parent, title, text, QMessageBox::Ok);
    };
    h.confirm = [](QWidget* parent, const QString& title, const QString& text) {
        // No is the default button, so confirming with Enter without a choice returns false.
        return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
    };
    h.runDialog = [](QDialog* dialog) { return dialog->exec(); };
    h.showPreview = [](TPreviewForm* preview) { return preview->exec(); };
    // Both dialogs show only .frp files. A cancelled dialog returns an empty string, which callers
    // take as no file.
    h.reportFile = [](QWidget* parent, bool save) {
        const QString filter = QStringLiteral("Файл отчета (*.frp)");
        return save ? QFileDialog::getSaveFileName(parent, QString(), QString(), filter)
                    : QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
    };
    h.printDialog = [](QWidget* parent, QPrinter* printer, int pages) {
        QPrintDialog dialog(printer, parent);
        dialog.setOptions(
            QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintCurrentPage |
            QAbstractPrintDialog::PrintCollateCopies | QAbstractPrintDialog::PrintShowPageSize);
        // The page range the operator can pick is limited to 1 through the report's page count.
        dialog.setMinMax(1, pages);
        return dialog.exec() == QDialog::Accepted;
    };
    return h;
}
