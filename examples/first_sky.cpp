#include <cstdio>

#include "QZCIcrs.h"

int main() {
  // The first sample shower: its core (x, y in metres), GPS second and direction cosines.
  double ra, dec, l, b;
  quarn2icrs(-7513.7, 2744.4, 1230470096, -0.766039, 0.141134, &ra, &dec);
  icrs2gal(ra, dec, &l, &b);
  std::printf("ra %.4f dec %.4f l %.4f b %.4f\n", ra, dec, l, b);
}
