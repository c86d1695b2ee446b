#pragma once

#include <QString>
#include <array>
#include <stdexcept>
#include <string_view>

// Names of an enumeration's values, in declaration order. Specialise it next to the enum:
//   template <> struct EnumNames<ActionTypes> {
//       static constexpr std::string_view type = "ActionTypes";
//       static constexpr std::array names{...};
//   };
template <class E>
struct EnumNames;

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires
{
    EnumNames<E>::names;
};

template <NamedEnum E>
constexpr int enumIndex(E value)
{
    return static_cast<int>(value);
}

template <NamedEnum E>
constexpr int enumCount()
{
    return int(EnumNames<E>::names.size());
}

// The value stored at `index`; an index outside the declaration fails.
template <NamedEnum E>
E enumFromIndex(qint64 index)
{
    if (index < 0 || index >= enumCount<E>())
        throw std::out_of_range(std::string(EnumNames<E>::type) + ": no value at index " + std::to_string(index));
    return static_cast<E>(index);
}

// "create"
template <NamedEnum E>
QString enumName(E value)
{
    const std::string_view name = EnumNames<E>::names.at(std::size_t(enumIndex(value)));
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

// "ActionTypes.create"
template <NamedEnum E>
QString enumText(E value)
{
    constexpr std::string_view type = EnumNames<E>::type;
    return QString::fromLatin1(type.data(), qsizetype(type.size())) + QLatin1Char('.') + enumName(value);
}

// The value whose name is `name`, or `fallback`.
template <NamedEnum E>
E enumFromName(QStringView name, E fallback)
{
    for (int i = 0; i < enumCount<E>(); ++i) {
        if (name
            == QLatin1String(EnumNames<E>::names[std::size_t(i)].data(),
                             qsizetype(EnumNames<E>::names[std::size_t(i)].size())))
            return static_cast<E>(i);
    }
    return fallback;
}
