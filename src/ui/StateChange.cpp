#include "StateChange.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>

#include <memory>

void onOptionChosen(QAbstractButton* option, std::function<void()> action) {
    auto wasChecked = std::make_shared<bool>(false);
    QObject::connect(option, &QAbstractButton::toggled, option, [action](bool on) {
        if (on)
            action();
    });
    // A click is pressed, (toggled,) clicked; only a click on the checked one changes nothing.
    QObject::connect(option, &QAbstractButton::pressed, option,
                     [option, wasChecked] { *wasChecked = option->isChecked(); });
    QObject::connect(option, &QAbstractButton::clicked, option, [action, wasChecked] {
        if (*wasChecked)
            action();
        *wasChecked = false;
    });
}

void onCheckChanged(QCheckBox* box, std::function<void(bool)> action) {
    QObject::connect(box, &QAbstractButton::toggled, box, std::move(action));
}

void onItemChosen(QComboBox* box, std::function<void(int)> action) {
    // The user's pick of another item comes as a change and then as activated; a pick of
    // the same item only as activated.
    auto changed = std::make_shared<bool>(false);
    QObject::connect(box, &QComboBox::currentIndexChanged, box, [box, action, changed](int i) {
        *changed = true;
        action(i);
        QMetaObject::invokeMethod(
            box, [changed] { *changed = false; }, Qt::QueuedConnection);
    });
    QObject::connect(box, &QComboBox::activated, box, [action, changed](int i) {
        if (!*changed)
            action(i);
        *changed = false;
    });
}
