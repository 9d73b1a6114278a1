#pragma once

#include <QString>

// The scrambling of the password setting: each UTF-16 code unit at 1-based
// position i is xor-ed with i * f. Applying it twice gives the text back.
QString brouiller(const QString& texte);

// The setting as written in the configuration file: four hexadecimal digits per code unit.
QString versHexadecimal(const QString& texte);

// Unscrambles the setting of the configuration file. Throws std::runtime_error
// when the setting is not well formed; the message never holds the setting.
void DecoderMotDePasse(const QString& reglage, QString& motDePasse);
