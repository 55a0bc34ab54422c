#include "client/ios/core/localized_text.h"

#include <cstring>

namespace {

const char* const english[localizedRows] = {
    "NULL", "Copy", "Reload", "Paste", "Inspect", "Open trace folder", "Show in task bar", "Autostart",
    "Start minimized", "Exit hublio", "Later", "Update", "velmora hublio: update available",
    "A new update to version $1 is available.", "Update running ...",
    "The update is being installed. hublio will automatically restart after the update!", "Open",
    "The update of hublio couldn't be started. Please contact your administrator.", "Share primary desktop",
    "Share secondary desktop (right)", "Share secondary desktop (left)", "Primary desktop", "Secondary desktop",
    "Share secondary desktop", "Phone account not enabled ! Click here to repair !",
    "Smartphone restart needed if incoming calls do not ring !", "Handset", "Handsfree", "Headset", "Speaker",
    "Connect", "Reject", "Show", "Call from", "Missed call from", "Call back", "via", "and", "hang up",
    "Overlaying permission needed ! Click here to grant !", "Default", "Secondary desktop (left)",
    "Secondary desktop (right)", "Open ringtone folder", "velmora Ostravue: update available",
    "The update is being installed. Ostravue will automatically restart after the update!",
    "would you like to install Ostravue on this PC?", "Install",
    ("The installation of the hublio update failed and will be retried later again. Please contact your "
     "administrator."),
    "", " ",
};

// The translated rows; every other entry repeats the English text.
constexpr int translatedColumns[10] = {3, 5, 10, 11, 13, 17, 18, 20, 24, 27};

struct Translation {
    int row;
    const char* text[10];  // in the order of translatedColumns; null: the English text
};

const Translation translations[] = {
    {18, {"Sdílet primární plochu", "Deel primair beeldscherm", "Partager le premier bureau",
          "Primären Desktop freigeben", "Condividi schermo primario", "Udostępnianie głównego ekranu",
          "Compartilhar a tela primária", nullptr, "Compartir pantalla primaria", "Ana masaüstünü Etkinleştir"}},
    {21, {"Primární desktop/plocha", "Primair beeldscherm", "Premier bureau", "Primärer Desktop", "Schermo primario",
          "Ekran główny", "Tela primária", nullptr, "Pantalla primaria", "Ana masaüstü"}},
    {22, {"Sekundární desktop/plocha", "Secundair beeldscherm", "Second bureau", "Sekundärer Desktop",
          "Schermo secondario", "Drugi ekran", "Tela secundária", nullptr, "Pantalla secundario", "Sekonder masaüstü"}},
    {23, {"Sdílejte sekundární desktop/plochu", "Deel secundair beeldscherm", "Partager le second bureau",
          "Sekundären Desktop freigeben", "Condividi schermo secondario", "Udostępnij drugi ekran",
          "Compartilhar a tela secundária", nullptr, "Compartir pantalla secundaria",
          "Sekonder masaüstünü Etkinleştir"}},
    {24, {"Telefonní účet není aktivní! Klikněte zde pro opravu!",
          "Phone Account niet actief ! Klik hier om te repareren !",
          "Compte téléphone désactivé ! Cliquez pour configurer !",
          "Phone Account nicht aktiv ! Klicke hier zum reparieren !",
          "Account telefonico non abilitato! Clicca qui per riparare!",
          "Phone Account nieaktywny! Kliknij, aby skonfigurować!",
          "Conta de telefone não habilitada! Clique aqui para corrigir!", nullptr,
          "¡Cuenta telefónica no habilitada! Haz clic aquí para corregirlo.",
          "Phone hesabı aktif değil ! Onarmak için buraya tıklayın!"}},
    {25, {"Pokud příchozí hovory nezvoní, je potřeba restart smartphonu!",
          "Smartphone Restart nodig wanneer oproepen niet rinkelen ! ",
          "Redémarrage du Smartphone requis si les appels entrants ne sonnent pas !",
          "Smartphone Restart notwendig wenn Rufe nicht klingeln !",
          "È necessario riavviare lo smartphone se le chiamate in arrivo non squillano!",
          "Jeśli połączenia przychodzące nie dzwonią, konieczne jest ponowne uruchomienie smartfonu!",
          "É necessário reiniciar o smartphone se as chamadas de entrada não tocarem!", nullptr,
          "Se necesita reiniciar el Smartphone si las llamadas entrantes no suenan.",
          "Eğer gelen aramalar çalmazsa akıllı telefonun yeniden başlatılması gerekir!"}},
    {39, {"Je nutná autorizace pro Overlaying! Pro udělení autorizace klikněte zde!",
          "Overlaying toestemming nodig ! Klik hier om deze te geven ! ",
          "Permission de superposition (overlay) requise! Cliquez pour configurer !",
          "Overlaying Berechtigung nötig ! Klicke hier zum Erteilen !",
          "È necessaria l'autorizzazione all'overlaying! Clicca qui per concederla!",
          "Wymagane zezwolenie overlaying! Kliknij tutaj, aby udzielić zezwolenia!",
          "Permissão de Overlaying necessária! Clique aqui para conceder!", nullptr,
          "Permiso de superposición (overlay) requerido. Haz clic aquí para otorgarlo.",
          "Overlaying izni gerekli ! İzin vermek için buraya tıklayın!"}},
    {40, {"Výchozí", "Standaard", "Par défaut", "Standard", nullptr, "Standard", "Padrão", "По-умолчанию", "Estándar",
          "Standart"}},
};

}  // namespace

int LocalizedColumn(int column)
{
    return column >= 0 && column < localizedColumns ? column : localizedEnglish;
}

const char* LocalizedText(int row, int column)
{
    if (row < 0 || row >= localizedRows || column < 0 || column >= localizedColumns) return "";
    for (const Translation& t : translations) {
        if (t.row != row) continue;
        for (int i = 0; i < 10; i++)
            if (translatedColumns[i] == column && t.text[i]) return t.text[i];
    }
    return english[row];
}
