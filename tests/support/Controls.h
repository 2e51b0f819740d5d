#pragma once
// A window's control by its object name, for tests: the windows keep their controls private,
// and every control carries the name the design gives it.
//
//   QCOMPARE(control<QLabel>(window, "StatLabel")->text(), QStringLiteral("COM-порт открыт"));
//
// A control that is missing, of another kind, or named twice under the root ends the test
// program at once with a line naming it: a test never reads through a null pointer or the
// wrong control.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QtGlobal>

template <class T> T* control(const QObject& root, const QString& name) {
    const QList<QObject*> found = root.findChildren<QObject*>(name);
    if (found.size() != 1)
        qFatal("control %s: %lld named so under %s, expected exactly one", qPrintable(name),
               static_cast<long long>(found.size()), root.metaObject()->className());
    T* typed = qobject_cast<T*>(found.first());
    if (!typed)
        qFatal("control %s: a %s, not a %s", qPrintable(name),
               found.first()->metaObject()->className(), T::staticMetaObject.className());
    return typed;
}

template <class T> T* control(const QObject& root, const char* name) {
    return control<T>(root, QString::fromLatin1(name));
}
