# The library that velt_crypt loads, as installed by libvelt-crypt1: the one
# in the multiarch folder of the running Python's architecture.
import sysconfig as _sysconfig

LIBRARY = f"/usr/lib/{_sysconfig.get_config_var('MULTIARCH')}/libVelt_Crypt.so.1"
