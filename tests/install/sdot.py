import ctypes
lib = ctypes.CDLL("libqvn_custom_lumora.so")  # found through LD_LIBRARY_PATH
lib.cblas_sdot.restype = ctypes.c_float
x = (ctypes.c_float * 3)(1, 2, 3)
print(lib.cblas_sdot(3, x, 1, x, 1))  # 14.0
