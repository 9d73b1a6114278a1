#pragma once

#include <array>
#include <cstddef>

enum class TCategorie { Secteur, Groupe, Article, Filtre };

// Everything that differs between the four categories, database side and window side.
struct TDefinitionCategorie {
    TCategorie categorie;
    int code;  // PCDE_TYPE of its detail rows
    const char* legende;
    const char* table;
    const char* colonneCle;
    const char* colonneLibelle;
    const char* page;
    const char* listeDispo;
    const char* listeUtil;
    const char* boutonAjouter;
    const char* boutonSupprimer;
};

// In the order of the window's pages, which is also the loading order.
inline constexpr std::array<TDefinitionCategorie, 4> Categories{{
    {TCategorie::Secteur, 0, "Secteur", "ARTICLE_SECTEUR", "ASE_ID", "ASE_LIBELLE", "tstSecteur", "tvSecteurDispo",
     "tvSecteurUtil", "btnSecteur_Ajouter_Un", "btnSecteur_Supprimer_Un"},
    {TCategorie::Groupe, 1, "Groupe", "ARTICLE_GROUPE", "GAR_ID", "GAR_LIBELLE", "tstGroupe", "tvGroupeDispo",
     "tvGroupeUtil", "btnGroupe_Ajouter_un", "btnGroupe_Supprimer_Un"},
    {TCategorie::Article, 3, "Article", "ARTICLE", "ART_ID", "ART_NOM", "tstArticle", "tvArticleDispo",
     "tvArticleUtil", "btnArticle_Ajouter_Un", "btnArticle_Supprimer_Un"},
    {TCategorie::Filtre, 2, "Filtre", "FILTRE", "FIL_ID", "FIL_LIBELLE", "tstFiltre", "tvFiltreDispo",
     "tvFiltreUtil", "btnFiltre_Ajouter_Un", "btnFiltre_Supprimer_Un"},
}};

constexpr bool categoriesDansLOrdre()
{
    for (std::size_t i = 0; i < Categories.size(); ++i)
        if (std::size_t(Categories[i].categorie) != i)
            return false;
    return true;
}
static_assert(categoriesDansLOrdre(), "Categories is indexed by TCategorie");

// The category of a PCDE_TYPE code; null for a code that names none.
constexpr const TDefinitionCategorie* categorieDuCode(long long code)
{
    for (const TDefinitionCategorie& def : Categories)
        if (def.code == code)
            return &def;
    return nullptr;
}

// Saves write the categories in the order of their codes.
inline constexpr std::array<TCategorie, 4> OrdreEnregistrement{
    TCategorie::Secteur, TCategorie::Groupe, TCategorie::Filtre, TCategorie::Article};
