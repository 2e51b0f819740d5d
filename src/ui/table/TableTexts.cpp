/*
 * Builds the setpoint table's texts from one entry table, kEntries, which the KORVEL_TABLE_TEXTS
 * list expands, so defaults, loading and the key-name list share one key order. It also supplies
 * the default hooks: a Yes/No question box, a critical error box and a plain thread sleep.
 */
#include "TableTexts.h"

#include <QMessageBox>
#include <chrono>
#include <thread>

namespace {
using Texts = TableTexts;
const textsection::Entry<Texts> kEntries[] = {
    KORVEL_TABLE_TEXTS(KORVEL_TEXT_ENTRY, KORVEL_TEXT_AT_ENTRY)};
} // namespace

TableTexts TableTexts::defaults() {
    return textsection::defaults(kEntries);
}

TableTexts TableTexts::load(const PrivateProfile& file) {
    return textsection::load(file, QStringLiteral("Table"), kEntries);
}

TableTexts TableTexts::load(const QString& langFilePath) {
    return load(PrivateProfile(langFilePath));
}

const char* const* TableTexts::keyNames(int* count) {
    return textsection::keyNames(kEntries, count);
}

TableHooks TableHooks::defaults() {
    TableHooks h;
    h.confirm = [](QWidget* parent, const QString& title, const QString& text) {
        QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                        parent);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
        // Enter takes the default Yes, while Escape or closing the box takes No, so every answer
        // but Yes returns false.
        return box.exec() == QMessageBox::Yes;
    };
    h.error = [](QWidget* parent, const QString& title, const QString& text) {
        QMessageBox::critical(parent, title, text, QMessageBox::Ok);
    };
    h.wait = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    return h;
}
