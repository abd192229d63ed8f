#pragma once

#include <QString>

#include <array>
#include <chrono>
#include <optional>

namespace parlavox::core {

// Enumerations that appear in the settings record. Stored in JSON by value name; the text
// form (logs) is "<EnumName>.<value>".

enum class OverlayAppSwitchPolicy { always, whileRecording };
enum class ReportFormattingMode { off, local, ai };
enum class FormattingModelResidency { never, twoMinutes, fiveMinutes, fifteenMinutes, session };
enum class InterfaceSize { compact, standard, large };
enum class ParlavoxTheme { light, dark, system };
enum class DictationTargetPolicy { whereDictationStarted, frontmostAtInsert };
enum class DictationDeliveryMode { paste, keystrokes };

// Value names in declaration order.
template<typename E>
struct EnumNames;
template<>
struct EnumNames<OverlayAppSwitchPolicy> {
    static constexpr const char* type = "OverlayAppSwitchPolicy";
    static constexpr std::array<const char*, 2> values{"always", "whileRecording"};
};
template<>
struct EnumNames<ReportFormattingMode> {
    static constexpr const char* type = "ReportFormattingMode";
    static constexpr std::array<const char*, 3> values{"off", "local", "ai"};
};
template<>
struct EnumNames<FormattingModelResidency> {
    static constexpr const char* type = "FormattingModelResidency";
    static constexpr std::array<const char*, 5> values{"never", "twoMinutes", "fiveMinutes", "fifteenMinutes",
                                                       "session"};
};
template<>
struct EnumNames<InterfaceSize> {
    static constexpr const char* type = "InterfaceSize";
    static constexpr std::array<const char*, 3> values{"compact", "standard", "large"};
};
template<>
struct EnumNames<ParlavoxTheme> {
    static constexpr const char* type = "ParlavoxTheme";
    static constexpr std::array<const char*, 3> values{"light", "dark", "system"};
};
template<>
struct EnumNames<DictationTargetPolicy> {
    static constexpr const char* type = "DictationTargetPolicy";
    static constexpr std::array<const char*, 2> values{"whereDictationStarted", "frontmostAtInsert"};
};
template<>
struct EnumNames<DictationDeliveryMode> {
    static constexpr const char* type = "DictationDeliveryMode";
    static constexpr std::array<const char*, 2> values{"paste", "keystrokes"};
};

template<typename E>
QString enumName(E value)
{
    return QString::fromLatin1(EnumNames<E>::values.at(static_cast<size_t>(value)));
}

template<typename E>
QString enumText(E value)
{
    return QString::fromLatin1(EnumNames<E>::type) + QLatin1Char('.') + enumName(value);
}

// The value whose name equals the text exactly (case-sensitive), or none.
template<typename E>
std::optional<E> parseEnum(const QString& text)
{
    const auto& names = EnumNames<E>::values;
    for (size_t i = 0; i < names.size(); ++i) {
        if (text == QLatin1String(names[i])) return static_cast<E>(i);
    }
    return std::nullopt;
}

// The accepted names joined by ", " (for error messages).
template<typename E>
QString enumNameList()
{
    QString list;
    for (const char* name : EnumNames<E>::values) {
        if (!list.isEmpty()) list += QStringLiteral(", ");
        list += QLatin1String(name);
    }
    return list;
}

// How long the layout model stays loaded after a job; none for the whole session.
std::optional<std::chrono::milliseconds> residencyTimeout(FormattingModelResidency residency);

// The scale factor of the interface size.
double interfaceScale(InterfaceSize size);

} // namespace parlavox::core
