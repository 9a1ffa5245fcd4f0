// QZClibrary: arrival directions in the site frame (quarn2radec, quarn2gal), on the of-date
// road of the sky core (SkyCore.h).
#include <cstdint>

#include "QZClibrary.h"
#include "SkyCore.h"

// --- Arrival directions in the site frame ------------------------------------------------------

void quarn2radec(double x, double y, std::uint32_t gps, double theta, double phi, double* ra,
                 double* dec) {
  kQZC::detail::OfDateToSky(x, y, gps, theta, phi, ra, dec);
}

void quarn2gal(double x, double y, std::uint32_t gps, double theta, double phi, double* l,
               double* b, int equinox) {
  double ra = 0, dec = 0;
  quarn2radec(x, y, gps, theta, phi, &ra, &dec);
  radec2gal(ra / 15, dec, l, b, equinox);
}
