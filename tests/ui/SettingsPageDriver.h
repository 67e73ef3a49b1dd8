#pragma once
// Steps shared by the end-to-end tests of the settings page: finding items
// below another one, clicking and typing as a user, dialogs, drop-downs and
// the way from the splash to the dashboard.
#include "support/DesktopRun.h"
#include "support/UiDriver.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

class SettingsPageDriver
{
public:
    explicit SettingsPageDriver(UiDriver &ui)
        : m_ui(ui)
    {
    }

    static QQuickItem *findBelow(QQuickItem *root, const QString &name)
    {
        if (!root)
            return nullptr;
        for (QQuickItem *c : root->childItems()) {
            if (c->objectName() == name)
                return c;
            if (QQuickItem *f = findBelow(c, name))
                return f;
        }
        return nullptr;
    }
    QQuickItem *child(const QString &parent, const QString &name) const { return findBelow(m_ui.item(parent), name); }

    QPoint centreOf(QQuickItem *item) const
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    // Lets positioners and loaders place what just changed: one rendered frame.
    void settleFrame() { m_ui.waitForFrame(); }
    bool clickItem(QQuickItem *item)
    {
        if (!item || !item->isVisible())
            return false;
        settleFrame();
        if (!item->isVisible())
            return false;
        QTest::mouseClick(m_ui.window(), Qt::LeftButton, Qt::NoModifier, centreOf(item));
        return true;
    }
    void typeText(const char *text)
    {
        for (const char *c = text; *c; ++c)
            QTest::keyClick(m_ui.window(), *c);
    }
    // A click on an empty spot of the settings page (its bottom right corner).
    void clickEmptyPageSpot()
    {
        QQuickItem *page = m_ui.item("screenSettings");
        const QPointF p = page->mapToScene(QPointF(page->width() * 0.98, page->height() * 0.98));
        QTest::mouseClick(m_ui.window(), Qt::LeftButton, Qt::NoModifier, p.toPoint());
    }
    // Focuses a value editor's field, replaces its text and presses Enter.
    bool enterValue(const QString &editor, const char *text)
    {
        QQuickItem *field = child(editor, "valueField");
        if (!clickItem(field) || !UiDriver::waitFor([&] { return field->hasActiveFocus(); }, 2000))
            return false;
        QTest::keyClick(m_ui.window(), Qt::Key_A, Qt::ControlModifier);
        typeText(text);
        QTest::keyClick(m_ui.window(), Qt::Key_Return);
        return true;
    }

    bool dialogText(const char *dialog, const char *textItem, const QString &text, int ms)
    {
        return UiDriver::waitFor(
            [&] {
                QQuickItem *t = child(QString::fromLatin1(dialog), QString::fromLatin1(textItem));
                return t && t->property("text").toString() == text;
            },
            ms);
    }
    bool clickDialogButton(const char *dialog, const QString &label)
    {
        QQuickItem *b = nullptr;
        UiDriver::waitFor(
            [&] {
                b = child(QString::fromLatin1(dialog), "dialogButton_" + label);
                return b && b->isVisible() && b->isEnabled()
                    && m_ui.eval(QStringLiteral("%1.panel.scale").arg(dialog)).toDouble() == 1.0;
            },
            5000);
        // New labels rebuild the row; place the buttons before aiming at one.
        if (b && b->parentItem())
            QMetaObject::invokeMethod(b->parentItem(), "forceLayout");
        return clickItem(b);
    }
    // Closed and scaled out: its backdrop no longer takes the clicks.
    bool dialogGone(const char *dialog)
    {
        return UiDriver::waitFor([&] { return !m_ui.eval(QStringLiteral("%1.visible").arg(dialog)).toBool(); }, 3000);
    }

    // Opens a drop-down with a click and clicks its entry `index`.
    bool chooseInCombo(const QString &combo, int index)
    {
        QQuickItem *box = m_ui.item(combo);
        if (!clickItem(box))
            return false;
        QObject *popup = box->property("popup").value<QObject *>();
        if (!popup || !UiDriver::waitFor([&] { return popup->property("opened").toBool(); }, 3000))
            return false;
        auto *list = popup->property("contentItem").value<QQuickItem *>();
        QQuickItem *entry = nullptr;
        UiDriver::waitFor(
            [&] { return (entry = findBelow(list, QStringLiteral("comboItem_%1").arg(index))) != nullptr; }, 2000);
        return clickItem(entry);
    }

    bool openSettingsEntry(const QString &header, const char *pageName)
    {
        if (!m_ui.click("settingsMenu_" + header))
            return false;
        return UiDriver::waitFor([&] { return m_ui.isShown(QString::fromLatin1(pageName)); }, 3000);
    }

    // Splash, device screen, CONNECT, parameters loaded.
    bool connectToDashboard() { return DesktopRun::reach(m_ui, DesktopRun::Point::ParametersReady); }

private:
    UiDriver &m_ui;
};
