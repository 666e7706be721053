/*
 * Scatters a greeting picture over the main window on a listed day: today's date selects the
 * picture, element 0 shows it, and up to 100 further elements are placed at random.
 */
#include <random>

#include "foundation/feiern.h"
#include "foundation/hauptfenster.h"
#include "foundation/oberflaeche.h"
#include "forms/forms.h"

namespace feiern {

void Feiertagsbild_anzeigen() {
  // Must come first, since Hauptfenster() dereferences the registered pointer.
  if (!Hauptfenster_vorhanden()) return;
  const auto heute = oberflaeche::Heute();
  auto tag = Feiertag_am(heute);
  if (!tag) return;
  auto& h = Hauptfenster();
  auto& bilder = h.Image_feiern;
  forms::Image& quelle = tag->bild == Bild::Ostern ? h.Ostern : tag->bild == Bild::weihnachten ? h.weihnachten : h.Silvester;
  bilder[0].Top(2280);
  bilder[0].Picture(quelle.Picture());
  bilder[0].Visible(true);
  const std::string text = Tooltip(*tag, heute);
  static std::mt19937 zufall{std::random_device{}()};
  std::uniform_int_distribution<int> links(0, 20000), oben(0, 15000);
  for (int i = 1; i <= 100; ++i) {
    if (!bilder.exists(i) && !bilder.Load(i)) continue;
    bilder[i].ToolTipText(text);
    bilder[i].Visible(true);
    bilder[i].Left(links(zufall));
    // Tops run from 2280 to 17280, so no copy starts above the template's own top.
    bilder[i].Top(oben(zufall) + 2280);
    bilder[i].Width(bilder[0].Width());
  }
}

}  // namespace feiern
