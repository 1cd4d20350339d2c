#include "core/shell/exception_strings.h"

namespace {

// The please-wait texts end in a bar whose "O" moves right four places a
// frame.
#define ENCORE_PLEASE_WAIT_FRAMES(first)                                                      \
    first u"\nO----------------", first u"\n----O------------", first u"\n--------O--------", \
        first u"\n------------O----", first u"\n----------------O"

#define ENCORE_WAIT_ENGLISH u"Please wait while\nthe Game Disc is being read."
#define ENCORE_WAIT_FRENCH u"Lecture du disque Wii en cours...\nMerci de patienter."
#define ENCORE_WAIT_GERMAN u"Bitte warten.\nDie Disc wird gelesen."
#define ENCORE_WAIT_SPANISH u"Espera mientras\nla consola Wii lee el disco de Wii."
#define ENCORE_WAIT_ITALIAN u"Lettura del disco in corso..."
#define ENCORE_WAIT_DUTCH u"De disk wordt gelezen.\nEen ogenblik geduld."

constexpr const char16_t* kEnglishInsert = u"Please insert the\nVandel\u2122 Luminaro Game Disc.";
constexpr const char16_t* kEnglishCannotRead =
    u"The Game Disc could not\nbe read. Refer to the\nWii Operations Manual\nfor details.";
constexpr const char16_t* kEnglishFatal =
    u"An error has occurred.\nPress the Eject Button, remove the \nGame Disc, and turn off\nthe "
    u"power to the console.\nPlease read the Wii Operations Manual\nfor further instructions.";

constexpr const char16_t* kFrenchInsert = u"Veuillez insérer le disque\nVandel\u2122 Luminaro.";
constexpr const char16_t* kFrenchWrongDisc = u"Veuillez insérer le disque\nVandel\u2122 Luminaro. ";
constexpr const char16_t* kFrenchCannotRead =
    u"Impossible de lire le disque.\nVeuillez vous référer au\nmode d'emploi Wii\npour plus de "
    u"détails.";
constexpr const char16_t* kFrenchFatal =
    u"Une erreur est survenue.\nAppuyez sur le bouton EJECT, \nretirez le disque et éteignez la "
    u"console.\nVeuillez vous référer au\nmode d'emploi Wii pour plus de détails.";

constexpr const char16_t* kGermanInsert = u"Bitte schiebe\ndie Vandel\u2122 Luminaro-Disc ein.";
constexpr const char16_t* kGermanCannotRead =
    u"Diese Disc kann nicht gelesen werden.\nBitte lies die Wii-Bedienungsanleitung,\num "
    u"weitere Informationen zu erhalten.";
constexpr const char16_t* kGermanFatal =
    u"Ein Fehler ist aufgetreten.\nDrücke den Ausgabeknopf,\nentnimm die Disc und\nschalte die "
    u"Wii-Konsole aus.\nBitte lies die Wii-Bedienungsanleitung,\num weitere Informationen zu "
    u"erhalten.";

constexpr const char16_t* kSpanishInsert = u"Inserta el\ndisco de Vandel\u2122 Luminaro.";
constexpr const char16_t* kSpanishCannotRead =
    u"No se puede leer\nel disco. Consulta el manual de\ninstrucciones de la consola Wii\npara "
    u"obtener más información.";
constexpr const char16_t* kSpanishFatal =
    u"Se ha producido un error.\nPulsa el Botón EJECT, extrae el\n disco y apaga la "
    u"consola.\nConsulta el manual de instrucciones\n de la consola Wii para\n obtener más "
    u"información.";

constexpr const char16_t* kItalianInsert = u"Inserisci il\ndisco di Vandel\u2122 Luminaro.";
constexpr const char16_t* kItalianCannotRead =
    u"Impossibile leggere il disco.\nPer maggiori informazioni,\nconsulta il manuale di "
    u"istruzioni\ndella console Wii.";
constexpr const char16_t* kItalianFatal =
    u"Si è verificato un errore.\nPremi il pulsante EJECT, estrai il disco\ne spegni la "
    u"console.\nPer maggiori informazioni, consulta\nil manuale di istruzioni della console "
    u"Wii.";

constexpr const char16_t* kDutchInsert = u"Voer de disk van\nVandel\u2122 Luminaro in.";
constexpr const char16_t* kDutchCannotRead =
    u"De disk kan niet worden\ngelezen. Lees de\nWii-handleiding voor\nmeer informatie.";
constexpr const char16_t* kDutchFatal =
    u"Er is een fout opgetreden.\nDruk op de EJECT-knop, verwijder de \ndisk en zet het "
    u"Wii-systeem uit.\nLees de handleiding voor\nmeer informatie.";

}  // namespace

// Rows 0 and 6 are never selected; they repeat the English texts.
const char16_t* const kExceptionString[kExceptionLanguageRows][kExceptionMessageColumns] = {
    {kEnglishInsert, kEnglishInsert, kEnglishCannotRead, kEnglishFatal,
     ENCORE_PLEASE_WAIT_FRAMES(ENCORE_WAIT_ENGLISH)},
    {kFrenchInsert, kFrenchWrongDisc, kFrenchCannotRead, kFrenchFatal,
     ENCORE_PLEASE_WAIT_FRAMES(ENCORE_WAIT_FRENCH)},
    {kGermanInsert, kGermanInsert, kGermanCannotRead, kGermanFatal,
     ENCORE_PLEASE_WAIT_FRAMES(ENCORE_WAIT_GERMAN)},
    {kSpanishInsert, kSpanishInsert, kSpanishCannotRead, kSpanishFatal,
     ENCORE_PLEASE_WAIT_FRAMES(ENCORE_WAIT_SPANISH)},
    {kItalianInsert, kItalianInsert, kItalianCannotRead, kItalianFatal,
     ENCORE_PLEASE_WAIT_FRAMES(ENCORE_WAIT_ITALIAN)},
    {kDutchInsert, kDutchInsert, kDutchCannotRead, kDutchFatal,
     ENCORE_PLEASE_WAIT_FRAMES(ENCORE_WAIT_DUTCH)},
    {kEnglishInsert, kEnglishInsert, kEnglishCannotRead, kEnglishFatal,
     ENCORE_PLEASE_WAIT_FRAMES(ENCORE_WAIT_ENGLISH)},
    {kEnglishInsert, kEnglishInsert, kEnglishCannotRead, kEnglishFatal,
     ENCORE_PLEASE_WAIT_FRAMES(ENCORE_WAIT_ENGLISH)},
};
