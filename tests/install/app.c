/* A user's program: includes the installed header and calls a CBLAS entry, a
 * LAPACK driver and vsMul through the installed shared library. Exit status 0
 * and "install ok" when every result is the one worked out by hand. */
#include <stdio.h>

#include <qvn_custom_lumora.h>

int main(void) {
  int bad = 0;
  /* C = A*B with A = [1 2; 3 4], B = [5 6; 7 8], row-major: [19 22; 43 50]. */
  const double a[4] = {1, 2, 3, 4}, b[4] = {5, 6, 7, 8};
  double c[4] = {0, 0, 0, 0};
  cblas_dgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, 2, 2, 2, 1.0, a, 2, b, 2, 0.0, c, 2);
  bad |= c[0] != 19 || c[1] != 22 || c[2] != 43 || c[3] != 50;

  /* [2 1; 1 3] x = [3; 5], column-major: x = [0.8; 1.4] (exactly 4/5, 7/5 up
   * to rounding). */
  float m[4] = {2, 1, 1, 3}, rhs[2] = {3, 5};
  int n = 2, nrhs = 1, ipiv[2], info = -1;
  sgesv_(&n, &nrhs, m, &n, ipiv, rhs, &n, &info);
  bad |= info != 0 || rhs[0] < 0.7999f || rhs[0] > 0.8001f || rhs[1] < 1.3999f || rhs[1] > 1.4001f;

  const float x[3] = {1.5f, -2, 4}, y[3] = {2, 0.25f, -0.5f};
  float r[3];
  vsMul(3, x, y, r);
  bad |= r[0] != 3 || r[1] != -0.5f || r[2] != -2;

  printf("%s: dgemm [%g %g; %g %g], sgesv x = [%g %g], vsMul %g %g %g\n", bad ? "install WRONG" : "install ok",
         c[0], c[1], c[2], c[3], rhs[0], rhs[1], r[0], r[1], r[2]);
  return bad;
}
