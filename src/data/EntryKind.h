#pragma once

#include <QString>

#include <optional>

// The two kinds of entry. Operations take the kind as this type; the stored and shown
// form is its text ("买入", "卖出"), which a file made elsewhere may hold in other words.
enum class EntryKind { Buy, Sell };

inline const QString kBuy = QStringLiteral("买入");
inline const QString kSell = QStringLiteral("卖出");

inline const QString& kindText(EntryKind kind) {
    return kind == EntryKind::Buy ? kBuy : kSell;
}

// The kind a stored text names; nothing for any other text.
inline std::optional<EntryKind> kindFromText(const QString& text) {
    if (text == kBuy)
        return EntryKind::Buy;
    if (text == kSell)
        return EntryKind::Sell;
    return std::nullopt;
}
