// Velt_Crypt for C#: the thirteen functions of Velt_Crypt.dll /
// libVelt_Crypt.so.1 behind safe methods that size every buffer themselves.
//
//   string cipher = VeltCrypt.AESEncrypt("Attack at dawn", "my key");
//   byte[] plain = VeltCrypt.AESDecrypt(cipher, "my key");
//
// Texts are byte strings: pass byte[], or string, which is taken as UTF-8.
// Encoded outputs (hexadecimal, Base64, digests, keys) come back as string;
// decrypted and decoded data as byte[]. A failure throws VeltCryptException
// with the library's status. The library reads NUL-terminated texts, so a
// text holding a zero byte is refused ("the text holds a zero byte") rather
// than cut short.
//
// C# 7 and .NET Standard 2.0 APIs only (mono's mcs compiles it). The native library is, in
// this order: the file named by the environment variable VELT_CRYPT_LIBRARY; the package's own
// runtimes/RID/native/ library (beside the assembly, or two folders up from it as in a NuGet
// package's lib/netstandard2.0/); the system's, found as Velt_Crypt.dll on Windows and under
// mono on Linux and macOS through the dllmap of VeltCrypt.dll.config (beside the assembly),
// which names libVelt_Crypt.so.1, the runtime library itself.
using System;
using System.Runtime.InteropServices;
using System.Text;

namespace Velt
{
    /// <summary>A failed call: the library's status, its name and the function.</summary>
    public sealed class VeltCryptException : Exception
    {
        public int Status { get; }
        public string StatusName { get; }
        public string Function { get; }

        public VeltCryptException(int status, string function, string message = null)
            : base(function + ": " + VeltCrypt.StatusName(status) + " (" + status + "): " +
                   (message ?? VeltCrypt.StatusMessage(status)))
        {
            Status = status;
            StatusName = VeltCrypt.StatusName(status);
            Function = function;
        }
    }

    /// <summary>A new RSA key: the modulus and the private exponent, uppercase
    /// hexadecimal. The public exponent is always 65537.</summary>
    public sealed class RSAKeyPair
    {
        public string Modulus { get; }
        public string PrivateExponent { get; }  // keep it secret

        internal RSAKeyPair(string modulus, string privateExponent)
        {
            Modulus = modulus;
            PrivateExponent = privateExponent;
        }
    }

    public static class VeltCrypt
    {
        public const int StatusOk = 0;
        public const int StatusBadLength = -2;
        public const int StatusBadCharacter = -3;
        public const int StatusBadSize = -4;
        public const int StatusNoMemory = -5;
        public const int StatusInvalidValue = -6;
        public const int StatusOutOfRange = -7;

        // The library's exports, as they are: NUL-terminated byte strings in,
        // a caller-sized buffer out. Only the safe methods below call them.
        static class Native
        {
            // "Velt_Crypt": Velt_Crypt.dll on Windows, libVelt_Crypt.so for .NET on Linux
            // (runtimes/RID/native/ of the package); mono's dllmap names libVelt_Crypt.so.1.
            const string Dll = "Velt_Crypt";
            const CallingConvention Cc = CallingConvention.Cdecl;


            [DllImport(Dll, CallingConvention = Cc, ExactSpelling = true)] internal static extern int AESEncrypt(byte[] plaintext, byte[] key, byte[] output);
            [DllImport(Dll, CallingConvention = Cc, ExactSpelling = true)] internal static extern int AESDecrypt(byte[] ciphertext, byte[] key, byte[] output);
            [DllImport(Dll, CallingConvention = Cc, ExactSpelling = true)] internal static extern int DESEncrypt(byte[] plaintext, byte[] key, byte[] output);
            [DllImport(Dll, CallingConvention = Cc, ExactSpelling = true)] internal static extern int DESDecrypt(byte[] ciphertext, byte[] key, byte[] output);
            [DllImport(Dll, CallingConvention = Cc, ExactSpelling = true)] internal static extern int BlowFishEncrypt(byte[] plaintext, byte[] key, byte[] output);
            [DllImport(Dll, CallingConvention = Cc, ExactSpelling = true)] internal static extern int BlowFishDecrypt(byte[] ciphertext, byte[] key, byte[] output);
            [DllImport(Dll, CallingConvention = Cc, ExactSpelling = true)] internal static extern int Base64Encode(byte[] text, byte[] output);
            [DllImport(Dll, CallingConvention = Cc, ExactSpelling = true)] internal static extern int Base64Decode(byte[] text, byte[] output);
            [DllImport(Dll, CallingConvention = Cc, ExactSpelling = true)] internal static extern int MD5Encrypt(byte[] text, byte[] output);
            [DllImport(Dll, CallingConvention = Cc, ExactSpelling = true)] internal static extern int SHAEncrypt(byte[] text, byte[] output);
            [DllImport(Dll, CallingConvention = Cc, ExactSpelling = true)] internal static extern int RSAMakeKey(int sizeIndex, byte[] modulus, byte[] privateExponent);
            [DllImport(Dll, CallingConvention = Cc, ExactSpelling = true)] internal static extern int RSAEncrypt(byte[] plaintext, byte[] modulus, byte[] output);
            [DllImport(Dll, CallingConvention = Cc, ExactSpelling = true)] internal static extern int RSADecrypt(byte[] ciphertext, byte[] modulus, byte[] privateExponent, byte[] output);
        }

        delegate int Call2(byte[] a, byte[] output);
        delegate int Call3(byte[] a, byte[] b, byte[] output);
        delegate int Call4(byte[] a, byte[] b, byte[] c, byte[] output);

        public static string StatusName(int status)
        {
            switch (status)
            {
                case StatusOk: return "STATUS_OK";
                case StatusBadLength: return "STATUS_BAD_LENGTH";
                case StatusBadCharacter: return "STATUS_BAD_CHARACTER";
                case StatusBadSize: return "STATUS_BAD_SIZE";
                case StatusNoMemory: return "STATUS_NO_MEMORY";
                case StatusInvalidValue: return "STATUS_INVALID_VALUE";
                case StatusOutOfRange: return "STATUS_OUT_OF_RANGE";
                default: return "STATUS_UNKNOWN";
            }
        }

        public static string StatusMessage(int status)
        {
            switch (status)
            {
                case StatusOk: return "success";
                case StatusBadLength: return "an input text is empty, or its length is not one the operation accepts";
                case StatusBadCharacter: return "an input text holds a character outside the accepted alphabet, or a misplaced '='";
                case StatusBadSize: return "a size parameter is out of range";
                case StatusNoMemory: return "working memory could not be obtained";
                case StatusInvalidValue: return "a value fails a consistency check (wrong key, damaged ciphertext, or a block that does not fit)";
                case StatusOutOfRange: return "an RSA block, read as a number, is greater than the modulus";
                default: return "unknown status";
            }
        }

        // ---- AES-128 ----

        /// <summary>2*P(L,16) uppercase hexadecimal digits.</summary>
        public static string AESEncrypt(byte[] text, byte[] key) => Encrypt("AESEncrypt", Native.AESEncrypt, 16, text, key);
        public static string AESEncrypt(string text, string key) => AESEncrypt(Utf8(text), Utf8(key));
        /// <summary>The text back from AESEncrypt's digits (either case). A wrong key is not detected.</summary>
        public static byte[] AESDecrypt(string ciphertext, byte[] key) => Decrypt("AESDecrypt", Native.AESDecrypt, 32, ciphertext, key);
        public static byte[] AESDecrypt(string ciphertext, string key) => AESDecrypt(ciphertext, Utf8(key));

        // ---- DES variant ----

        public static string DESEncrypt(byte[] text, byte[] key) => Encrypt("DESEncrypt", Native.DESEncrypt, 8, text, key);
        public static string DESEncrypt(string text, string key) => DESEncrypt(Utf8(text), Utf8(key));
        public static byte[] DESDecrypt(string ciphertext, byte[] key) => Decrypt("DESDecrypt", Native.DESDecrypt, 16, ciphertext, key);
        public static byte[] DESDecrypt(string ciphertext, string key) => DESDecrypt(ciphertext, Utf8(key));

        // ---- Blowfish ----

        public static string BlowFishEncrypt(byte[] text, byte[] key) => Encrypt("BlowFishEncrypt", Native.BlowFishEncrypt, 8, text, key);
        public static string BlowFishEncrypt(string text, string key) => BlowFishEncrypt(Utf8(text), Utf8(key));
        /// <summary>The text back, without the padding bytes 0, 1, 2, ... that the C function also writes.</summary>
        public static byte[] BlowFishDecrypt(string ciphertext, byte[] key) => Decrypt("BlowFishDecrypt", Native.BlowFishDecrypt, 16, ciphertext, key);
        public static byte[] BlowFishDecrypt(string ciphertext, string key) => BlowFishDecrypt(ciphertext, Utf8(key));

        // ---- Base64 ----

        /// <summary>Standard Base64 with '=' padding; the empty text gives STATUS_BAD_LENGTH.</summary>
        public static string Base64Encode(byte[] text)
        {
            long size = text != null && text.Length > 0 ? 4L * ((text.Length + 2L) / 3) + 1 : 0;
            return Ascii(Run("Base64Encode", size, StatusBadLength, size - 1,
                             o => Native.Base64Encode(CText(text, "Base64Encode"), o)));
        }
        public static string Base64Encode(string text) => Base64Encode(Utf8(text));

        /// <summary>Every decoded byte, zero bytes included.</summary>
        public static byte[] Base64Decode(string b64)
        {
            byte[] t = CText(Utf8(b64), "Base64Decode");
            long n = t.Length - 1;
            bool ok = n >= 4 && n % 4 == 0;
            long length = ok ? n / 4 * 3 - (t[n - 1] == '=' ? 1 : 0) - (t[n - 2] == '=' ? 1 : 0) : 0;
            return Run("Base64Decode", ok ? n / 4 * 3 + 1 : 0, StatusBadLength, length, o => Native.Base64Decode(t, o));
        }

        // ---- Digests ----

        /// <summary>The MD5 digest as 32 uppercase hexadecimal digits.</summary>
        public static string MD5Encrypt(byte[] text) => Ascii(Run("MD5Encrypt", 33, StatusNoMemory, 32, o => Native.MD5Encrypt(CText(text, "MD5Encrypt"), o)));
        public static string MD5Encrypt(string text) => MD5Encrypt(Utf8(text));
        /// <summary>The SHA-512 digest as 128 uppercase hexadecimal digits.</summary>
        public static string SHAEncrypt(byte[] text) => Ascii(Run("SHAEncrypt", 129, StatusNoMemory, 128, o => Native.SHAEncrypt(CText(text, "SHAEncrypt"), o)));
        public static string SHAEncrypt(string text) => SHAEncrypt(Utf8(text));

        // ---- RSA ----

        /// <summary>A new key pair of size index 0 to 5: a modulus of 128 &lt;&lt; index bits.</summary>
        public static RSAKeyPair RSAMakeKey(int sizeIndex)
        {
            if (sizeIndex < 0 || sizeIndex > 5) throw new VeltCryptException(StatusBadSize, "RSAMakeKey");
            int size = (32 << sizeIndex) + 1;
            byte[] modulus = new byte[size], exponent = new byte[size];
            try
            {
                Check(Native.RSAMakeKey(sizeIndex, modulus, exponent), "RSAMakeKey");
                return new RSAKeyPair(Ascii(modulus, size - 1), Ascii(exponent, ToNul(exponent)));
            }
            finally
            {
                Array.Clear(exponent, 0, exponent.Length);
            }
        }

        /// <summary>The text (possibly empty) encrypted under the modulus (32 to 1024 digits, a multiple of 32).</summary>
        public static string RSAEncrypt(byte[] text, string modulus)
        {
            byte[] t = CText(text, "RSAEncrypt"), m = CText(Utf8(modulus), "RSAEncrypt");
            try
            {
                long digits = m.Length - 1;
                if (!ModulusOk(digits)) throw new VeltCryptException(StatusBadLength, "RSAEncrypt");
                long block = digits / 4 - 2, blocks = (t.Length - 1 + block - 1) / block;
                return Ascii(Run("RSAEncrypt", blocks * digits + 1, StatusNoMemory, blocks * digits, o => Native.RSAEncrypt(t, m, o)));
            }
            finally
            {
                Array.Clear(t, 0, t.Length);
            }
        }
        public static string RSAEncrypt(string text, string modulus) => RSAEncrypt(Utf8(text), modulus);

        /// <summary>The text back from RSAEncrypt's digits; a wrong key gives STATUS_INVALID_VALUE.</summary>
        public static byte[] RSADecrypt(string ciphertext, string modulus, string privateExponent)
        {
            byte[] c = CText(Utf8(ciphertext), "RSADecrypt"), m = CText(Utf8(modulus), "RSADecrypt");
            byte[] d = CText(Utf8(privateExponent), "RSADecrypt");
            try
            {
                long t = c.Length - 1, digits = m.Length - 1, e = d.Length - 1;
                bool ok = ModulusOk(digits) && t >= 32 && t % digits == 0 && e >= 2 && e % 2 == 0;
                return Run("RSADecrypt", ok ? t / 4 + 1 : 0, StatusBadLength, -1, o => Native.RSADecrypt(c, m, d, o));
            }
            finally
            {
                Array.Clear(d, 0, d.Length);
            }
        }

        // ---- buffers ----

        static bool ModulusOk(long digits) => digits >= 32 && digits <= 1024 && digits % 32 == 0;

        static long Padded(long length, long block) =>
            length < block ? block : length % block == 0 ? length : length - length % block + block;

        static string Encrypt(string function, Call3 call, int block, byte[] text, byte[] key)
        {
            byte[] t = CText(text, function), k = CText(key, function);
            try
            {
                long size = 2 * Padded(t.Length - 1, block) + 1;
                return Ascii(Run(function, size, StatusNoMemory, size - 1, o => call(t, k, o)));
            }
            finally
            {
                Array.Clear(t, 0, t.Length);
                Array.Clear(k, 0, k.Length);
            }
        }

        static byte[] Decrypt(string function, Call3 call, int digits, string ciphertext, byte[] key)
        {
            byte[] c = CText(Utf8(ciphertext), function), k = CText(key, function);
            try
            {
                long n = c.Length - 1;
                return Run(function, n > 0 && n % digits == 0 ? n / 2 + 1 : 0, StatusBadLength, -1, o => call(c, k, o));
            }
            finally
            {
                Array.Clear(k, 0, k.Length);
            }
        }

        // Calls into a buffer of `size` bytes and returns its first `length`
        // bytes, or (length -1) those before the first zero byte. A size of 0
        // means the function refuses these lengths: `refused` is thrown
        // without a call. The buffer is wiped: it may hold a plaintext.
        static byte[] Run(string function, long size, int refused, long length, Func<byte[], int> call)
        {
            if (size <= 0) throw new VeltCryptException(refused, function);
            if (size > int.MaxValue - 64) throw new VeltCryptException(StatusNoMemory, function, "the output would not fit in an array");
            byte[] output = new byte[size];
            try
            {
                Check(call(output), function);
                int n = length < 0 ? ToNul(output) : (int)length;
                byte[] result = new byte[n];
                Buffer.BlockCopy(output, 0, result, 0, n);
                return result;
            }
            finally
            {
                Array.Clear(output, 0, output.Length);
            }
        }

        static void Check(int status, string function)
        {
            if (status != StatusOk) throw new VeltCryptException(status, function);
        }

        // A NUL-terminated copy of a text; a zero byte inside would cut it short.
        static byte[] CText(byte[] text, string function)
        {
            if (text == null) throw new ArgumentNullException(nameof(text));
            if (Array.IndexOf(text, (byte)0) >= 0) throw new VeltCryptException(StatusBadCharacter, function, "the text holds a zero byte");
            byte[] c = new byte[text.Length + 1];
            Buffer.BlockCopy(text, 0, c, 0, text.Length);
            return c;
        }

        static byte[] Utf8(string s)
        {
            if (s == null) throw new ArgumentNullException(nameof(s));
            return Encoding.UTF8.GetBytes(s);
        }

        static int ToNul(byte[] b)
        {
            int i = Array.IndexOf(b, (byte)0);
            return i < 0 ? b.Length : i;
        }

        static string Ascii(byte[] b) => Encoding.ASCII.GetString(b);
        static string Ascii(byte[] b, int n) => Encoding.ASCII.GetString(b, 0, n);

        // The native library is found before any call binds to it.
        static VeltCrypt() { NativeLoader.Load(); }
    }

    // Finds the native library before the first call: loading it by its full path makes the
    // process hold it, and the DllImport of "Velt_Crypt" then binds to the library already
    // loaded (on Windows by its file name, on Linux by its SONAME libVelt_Crypt.so.1). Without
    // a file to preload, DllImport searches the system as usual.
    static class NativeLoader
    {
        [DllImport("kernel32", CharSet = CharSet.Unicode, SetLastError = true)]
        static extern IntPtr LoadLibraryW(string path);

        [DllImport("libdl.so.2", EntryPoint = "dlopen")]
        static extern IntPtr DlOpen(string path, int flags);

        const int RtldNow = 2, RtldGlobal = 0x100;

        static bool IsWindows => Environment.OSVersion.Platform == PlatformID.Win32NT;

        internal static void Load()
        {
            string chosen = Environment.GetEnvironmentVariable("VELT_CRYPT_LIBRARY");
            if (!string.IsNullOrEmpty(chosen))
            {
                if (!Open(chosen))
                    throw new DllNotFoundException("cannot load the Velt_Crypt library " + chosen +
                                                   " named by VELT_CRYPT_LIBRARY");
                return;
            }
            string here;
            try { here = System.IO.Path.GetDirectoryName(typeof(NativeLoader).Assembly.Location); }
            catch (NotSupportedException) { return; }
            if (string.IsNullOrEmpty(here)) return;
            string file = IsWindows ? "Velt_Crypt.dll" : "libVelt_Crypt.so";
            // The runtime identifiers of this bitness; a library of another CPU fails to load
            // and the next is tried.
            string[] rids = IsWindows ? (IntPtr.Size == 8 ? new[] { "win-x64" } : new[] { "win-x86" })
                                      : (IntPtr.Size == 8 ? new[] { "linux-x64", "linux-arm64" } : new string[0]);
            foreach (string root in new[] { here, System.IO.Path.Combine(here, "..", "..") })
                foreach (string rid in rids)
                {
                    string path = System.IO.Path.Combine(root, "runtimes", rid, "native", file);
                    if (System.IO.File.Exists(path) && Open(System.IO.Path.GetFullPath(path))) return;
                }
        }

        static bool Open(string path)
        {
            try
            {
                return (IsWindows ? LoadLibraryW(path) : DlOpen(path, RtldNow | RtldGlobal)) != IntPtr.Zero;
            }
            catch (DllNotFoundException) { return false; }
            catch (EntryPointNotFoundException) { return false; }
        }
    }
}
