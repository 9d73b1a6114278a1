#pragma once

#include "db/Sql.h"
#include "model/Categories.h"

#include <array>

// The names of a category's table and columns as statement text, taken from
// the category table when the program is compiled.
struct TNomsSql {
    fb::TexteFixe table, cle, libelle;
};

namespace detail {
consteval TNomsSql nomsSql(std::size_t i)
{
    return {Categories[i].table, Categories[i].colonneCle, Categories[i].colonneLibelle};
}
}  // namespace detail

// Indexed by TCategorie.
inline constexpr std::array<TNomsSql, 4> NomsSql{detail::nomsSql(0), detail::nomsSql(1), detail::nomsSql(2),
                                                 detail::nomsSql(3)};
