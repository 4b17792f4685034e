// Velt_Crypt for C#: the thirteen functions of Velt_Crypt.dll /
// libVelt_Crypt.so.1 behind safe methods that size every buffer themselves.
//
//   string cipher = VeltCrypt.AESEncrypt("Attack at dawn", "my key");
//   byte[] plain = VeltCrypt.AESDecrypt(cipher, "my key");
//
// Texts are byte strings: pass byte[], or string, which is encoded as UTF-8
// strictly: a string that is not well-formed UTF-16 (a lone surrogate) throws
// ArgumentException, where Encoding.UTF8 would quietly turn it into U+FFFD and
// so encrypt or hash another text. Encoded outputs (hexadecimal, Base64,
// digests, keys) come back as string; decrypted and decoded data as byte[].
// A failure throws VeltCryptException with the library's status as a
// CryptStatus. The library reads NUL-terminated texts, so a text holding a
// zero byte is refused ("the text holds a zero byte", naming the parameter)
// rather than cut short. A null argument throws ArgumentNullException naming
// the method's own parameter.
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
    /// <summary>The status every library function returns: <see cref="Ok"/> for success, a
    /// negative value for a failure.</summary>
    public enum CryptStatus
    {
        /// <summary>Success.</summary>
        Ok = 0,
        /// <summary>An input text is empty, or its length is not one the operation accepts.</summary>
        BadLength = -2,
        /// <summary>A character outside the accepted alphabet, a misplaced '=', or a zero byte in
        /// a text.</summary>
        BadCharacter = -3,
        /// <summary>A size parameter is out of range.</summary>
        BadSize = -4,
        /// <summary>Working memory could not be obtained.</summary>
        NoMemory = -5,
        /// <summary>A value fails a consistency check: a wrong key, a damaged ciphertext, a block
        /// that does not fit.</summary>
        InvalidValue = -6,
        /// <summary>An RSA block, read as a number, is greater than the modulus.</summary>
        OutOfRange = -7,
    }

    /// <summary>A failed call: the library's status, its name, the function, and the parameter
    /// that was refused before the call.</summary>
    public sealed class VeltCryptException : Exception
    {
        /// <summary>The status the call failed with.</summary>
        public CryptStatus Status { get; }
        /// <summary>The status as the library's number (-2 to -7).</summary>
        public int StatusCode => (int)Status;
        /// <summary>The status's name: "STATUS_BAD_LENGTH" and so on.</summary>
        public string StatusName { get; }
        /// <summary>The library function that failed: "AESEncrypt", "RSADecrypt", ...</summary>
        public string Function { get; }
        /// <summary>The parameter refused before the call (a zero byte in it), or null when the
        /// library answered the status.</summary>
        public string ParameterName { get; }

        /// <summary>A failure of <paramref name="function"/> with <paramref name="status"/>.</summary>
        /// <param name="status">The status.</param>
        /// <param name="function">The library function.</param>
        /// <param name="message">What went wrong, if not the status's own message.</param>
        /// <param name="parameterName">The parameter refused, if any.</param>
        public VeltCryptException(CryptStatus status, string function, string message = null, string parameterName = null)
            : base(function + ": " + VeltCrypt.StatusName(status) + " (" + (int)status + "): " +
                   (message ?? VeltCrypt.StatusMessage(status)) +
                   (parameterName != null ? " (parameter '" + parameterName + "')" : ""))
        {
            Status = status;
            StatusName = VeltCrypt.StatusName(status);
            Function = function;
            ParameterName = parameterName;
        }
    }

    /// <summary>A new RSA key: the modulus and the private exponent, uppercase
    /// hexadecimal. The public exponent is always 65537.</summary>
    public sealed class RSAKeyPair
    {
        /// <summary>The modulus: 32 &lt;&lt; sizeIndex uppercase hexadecimal digits; the public key.</summary>
        public string Modulus { get; }
        /// <summary>The private exponent, uppercase hexadecimal digits: keep it secret.</summary>
        public string PrivateExponent { get; }

        internal RSAKeyPair(string modulus, string privateExponent)
        {
            Modulus = modulus;
            PrivateExponent = privateExponent;
        }
    }

    /// <summary>The library's functions over byte arrays and strings. Every method sizes its
    /// buffers itself and throws <see cref="VeltCryptException"/> on failure.</summary>
    public static class VeltCrypt
    {
        /// <summary><see cref="CryptStatus.Ok"/>.</summary>
        public const CryptStatus StatusOk = CryptStatus.Ok;
        /// <summary><see cref="CryptStatus.BadLength"/>.</summary>
        public const CryptStatus StatusBadLength = CryptStatus.BadLength;
        /// <summary><see cref="CryptStatus.BadCharacter"/>.</summary>
        public const CryptStatus StatusBadCharacter = CryptStatus.BadCharacter;
        /// <summary><see cref="CryptStatus.BadSize"/>.</summary>
        public const CryptStatus StatusBadSize = CryptStatus.BadSize;
        /// <summary><see cref="CryptStatus.NoMemory"/>.</summary>
        public const CryptStatus StatusNoMemory = CryptStatus.NoMemory;
        /// <summary><see cref="CryptStatus.InvalidValue"/>.</summary>
        public const CryptStatus StatusInvalidValue = CryptStatus.InvalidValue;
        /// <summary><see cref="CryptStatus.OutOfRange"/>.</summary>
        public const CryptStatus StatusOutOfRange = CryptStatus.OutOfRange;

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

        delegate int Call3(byte[] a, byte[] b, byte[] output);

        /// <summary>The name of a status: "STATUS_BAD_LENGTH" and so on, "STATUS_UNKNOWN" for a
        /// number that is none.</summary>
        /// <param name="status">The status.</param>
        public static string StatusName(CryptStatus status)
        {
            switch (status)
            {
                case CryptStatus.Ok: return "STATUS_OK";
                case CryptStatus.BadLength: return "STATUS_BAD_LENGTH";
                case CryptStatus.BadCharacter: return "STATUS_BAD_CHARACTER";
                case CryptStatus.BadSize: return "STATUS_BAD_SIZE";
                case CryptStatus.NoMemory: return "STATUS_NO_MEMORY";
                case CryptStatus.InvalidValue: return "STATUS_INVALID_VALUE";
                case CryptStatus.OutOfRange: return "STATUS_OUT_OF_RANGE";
                default: return "STATUS_UNKNOWN";
            }
        }

        /// <summary>The name of a status given as the library's number.</summary>
        /// <param name="status">The status number.</param>
        public static string StatusName(int status) => StatusName((CryptStatus)status);

        /// <summary>What a status means, in a sentence a user can act on.</summary>
        /// <param name="status">The status.</param>
        public static string StatusMessage(CryptStatus status)
        {
            switch (status)
            {
                case CryptStatus.Ok: return "success";
                case CryptStatus.BadLength: return "an input text is empty, or its length is not one the operation accepts";
                case CryptStatus.BadCharacter: return "an input text holds a character outside the accepted alphabet, or a misplaced '='";
                case CryptStatus.BadSize: return "a size parameter is out of range";
                case CryptStatus.NoMemory: return "working memory could not be obtained";
                case CryptStatus.InvalidValue: return "a value fails a consistency check (wrong key, damaged ciphertext, or a block that does not fit)";
                case CryptStatus.OutOfRange: return "an RSA block, read as a number, is greater than the modulus";
                default: return "unknown status";
            }
        }

        /// <summary>What a status given as the library's number means.</summary>
        /// <param name="status">The status number.</param>
        public static string StatusMessage(int status) => StatusMessage((CryptStatus)status);

        // ---- AES-128 ----

        /// <summary>AES-128: the text encrypted under the key, 2*P(L,16) uppercase hexadecimal digits.</summary>
        /// <param name="text">The plaintext (any length, empty included).</param>
        /// <param name="key">The key text (any length).</param>
        /// <exception cref="ArgumentNullException">An argument is null.</exception>
        /// <exception cref="VeltCryptException">A zero byte in an argument, or the library's failure.</exception>
        public static string AESEncrypt(byte[] text, byte[] key) => Encrypt("AESEncrypt", Native.AESEncrypt, 16, text, key, nameof(text), nameof(key));
        /// <summary>AES-128 of a string under a string key, both as UTF-8.</summary>
        /// <param name="text">The plaintext.</param>
        /// <param name="key">The key text.</param>
        /// <exception cref="ArgumentNullException">An argument is null.</exception>
        /// <exception cref="ArgumentException">A string is not well-formed UTF-16 (a lone surrogate).</exception>
        /// <exception cref="VeltCryptException">A zero byte in an argument, or the library's failure.</exception>
        public static string AESEncrypt(string text, string key) => Encrypt("AESEncrypt", Native.AESEncrypt, 16, Utf8(text, nameof(text)), Utf8(key, nameof(key)), nameof(text), nameof(key));
        /// <summary>The text back from AESEncrypt's digits (either case). A wrong key is not detected.</summary>
        /// <param name="ciphertext">A positive multiple of 32 hexadecimal digits.</param>
        /// <param name="key">The key text.</param>
        /// <exception cref="ArgumentNullException">An argument is null.</exception>
        /// <exception cref="ArgumentException">A string is not well-formed UTF-16.</exception>
        /// <exception cref="VeltCryptException">A wrong length (<see cref="CryptStatus.BadLength"/>), a zero byte, or the library's failure.</exception>
        public static byte[] AESDecrypt(string ciphertext, byte[] key) => Decrypt("AESDecrypt", Native.AESDecrypt, 32, ciphertext, key, nameof(key));
        /// <summary>The text back from AESEncrypt's digits under a string key (UTF-8).</summary>
        /// <param name="ciphertext">A positive multiple of 32 hexadecimal digits.</param>
        /// <param name="key">The key text.</param>
        /// <exception cref="ArgumentNullException">An argument is null.</exception>
        /// <exception cref="ArgumentException">A string is not well-formed UTF-16.</exception>
        /// <exception cref="VeltCryptException">A wrong length, a zero byte, or the library's failure.</exception>
        public static byte[] AESDecrypt(string ciphertext, string key) => Decrypt("AESDecrypt", Native.AESDecrypt, 32, ciphertext, Utf8(key, nameof(key)), nameof(key));

        // ---- DES variant ----

        /// <summary>The library's DES variant: 2*P(L,8) uppercase digits, formed from the cipher's
        /// bits (only DESDecrypt reads them).</summary>
        /// <param name="text">The plaintext.</param>
        /// <param name="key">The key text.</param>
        /// <exception cref="ArgumentNullException">An argument is null.</exception>
        /// <exception cref="VeltCryptException">A zero byte in an argument, or the library's failure.</exception>
        public static string DESEncrypt(byte[] text, byte[] key) => Encrypt("DESEncrypt", Native.DESEncrypt, 8, text, key, nameof(text), nameof(key));
        /// <summary>The DES variant of a string under a string key, both as UTF-8.</summary>
        /// <param name="text">The plaintext.</param>
        /// <param name="key">The key text.</param>
        /// <exception cref="ArgumentNullException">An argument is null.</exception>
        /// <exception cref="ArgumentException">A string is not well-formed UTF-16.</exception>
        /// <exception cref="VeltCryptException">A zero byte in an argument, or the library's failure.</exception>
        public static string DESEncrypt(string text, string key) => Encrypt("DESEncrypt", Native.DESEncrypt, 8, Utf8(text, nameof(text)), Utf8(key, nameof(key)), nameof(text), nameof(key));
        /// <summary>The text back from DESEncrypt's output. A wrong key is not detected.</summary>
        /// <param name="ciphertext">A positive multiple of 16 digits.</param>
        /// <param name="key">The key text.</param>
        /// <exception cref="ArgumentNullException">An argument is null.</exception>
        /// <exception cref="ArgumentException">A string is not well-formed UTF-16.</exception>
        /// <exception cref="VeltCryptException">A wrong length, a zero byte, or the library's failure.</exception>
        public static byte[] DESDecrypt(string ciphertext, byte[] key) => Decrypt("DESDecrypt", Native.DESDecrypt, 16, ciphertext, key, nameof(key));
        /// <summary>The text back from DESEncrypt's output under a string key (UTF-8).</summary>
        /// <param name="ciphertext">A positive multiple of 16 digits.</param>
        /// <param name="key">The key text.</param>
        /// <exception cref="ArgumentNullException">An argument is null.</exception>
        /// <exception cref="ArgumentException">A string is not well-formed UTF-16.</exception>
        /// <exception cref="VeltCryptException">A wrong length, a zero byte, or the library's failure.</exception>
        public static byte[] DESDecrypt(string ciphertext, string key) => Decrypt("DESDecrypt", Native.DESDecrypt, 16, ciphertext, Utf8(key, nameof(key)), nameof(key));

        // ---- Blowfish ----

        /// <summary>Blowfish: the text encrypted under the key, 2*P(L,8) uppercase hexadecimal digits.</summary>
        /// <param name="text">The plaintext.</param>
        /// <param name="key">The key text.</param>
        /// <exception cref="ArgumentNullException">An argument is null.</exception>
        /// <exception cref="VeltCryptException">A zero byte in an argument, or the library's failure.</exception>
        public static string BlowFishEncrypt(byte[] text, byte[] key) => Encrypt("BlowFishEncrypt", Native.BlowFishEncrypt, 8, text, key, nameof(text), nameof(key));
        /// <summary>Blowfish of a string under a string key, both as UTF-8.</summary>
        /// <param name="text">The plaintext.</param>
        /// <param name="key">The key text.</param>
        /// <exception cref="ArgumentNullException">An argument is null.</exception>
        /// <exception cref="ArgumentException">A string is not well-formed UTF-16.</exception>
        /// <exception cref="VeltCryptException">A zero byte in an argument, or the library's failure.</exception>
        public static string BlowFishEncrypt(string text, string key) => Encrypt("BlowFishEncrypt", Native.BlowFishEncrypt, 8, Utf8(text, nameof(text)), Utf8(key, nameof(key)), nameof(text), nameof(key));
        /// <summary>The text back, without the padding bytes 0, 1, 2, ... that the C function also writes.</summary>
        /// <param name="ciphertext">A positive multiple of 16 hexadecimal digits.</param>
        /// <param name="key">The key text.</param>
        /// <exception cref="ArgumentNullException">An argument is null.</exception>
        /// <exception cref="ArgumentException">A string is not well-formed UTF-16.</exception>
        /// <exception cref="VeltCryptException">A wrong length, a zero byte, or the library's failure.</exception>
        public static byte[] BlowFishDecrypt(string ciphertext, byte[] key) => Decrypt("BlowFishDecrypt", Native.BlowFishDecrypt, 16, ciphertext, key, nameof(key));
        /// <summary>The text back from BlowFishEncrypt's output under a string key (UTF-8).</summary>
        /// <param name="ciphertext">A positive multiple of 16 hexadecimal digits.</param>
        /// <param name="key">The key text.</param>
        /// <exception cref="ArgumentNullException">An argument is null.</exception>
        /// <exception cref="ArgumentException">A string is not well-formed UTF-16.</exception>
        /// <exception cref="VeltCryptException">A wrong length, a zero byte, or the library's failure.</exception>
        public static byte[] BlowFishDecrypt(string ciphertext, string key) => Decrypt("BlowFishDecrypt", Native.BlowFishDecrypt, 16, ciphertext, Utf8(key, nameof(key)), nameof(key));

        // ---- Base64 ----

        /// <summary>Standard Base64 with '=' padding and no line breaks.</summary>
        /// <param name="text">The bytes to encode, at least one.</param>
        /// <exception cref="ArgumentNullException">The argument is null.</exception>
        /// <exception cref="VeltCryptException">An empty text (<see cref="CryptStatus.BadLength"/>), a zero byte, or the library's failure.</exception>
        public static string Base64Encode(byte[] text)
        {
            byte[] t = CText(text, "Base64Encode", nameof(text));
            long size = t.Length > 1 ? 4L * ((t.Length - 1 + 2L) / 3) + 1 : 0;
            return Ascii(Run("Base64Encode", size, StatusBadLength, size - 1, o => Native.Base64Encode(t, o)));
        }
        /// <summary>Standard Base64 of a string's UTF-8 bytes.</summary>
        /// <param name="text">The string to encode, not empty.</param>
        /// <exception cref="ArgumentNullException">The argument is null.</exception>
        /// <exception cref="ArgumentException">The string is not well-formed UTF-16.</exception>
        /// <exception cref="VeltCryptException">An empty text, a zero byte, or the library's failure.</exception>
        public static string Base64Encode(string text) => Base64Encode(Utf8(text, nameof(text)));

        /// <summary>Every decoded byte, zero bytes included.</summary>
        /// <param name="b64">Base64 of the standard alphabet, a multiple of 4 characters with '=' only at the end.</param>
        /// <exception cref="ArgumentNullException">The argument is null.</exception>
        /// <exception cref="ArgumentException">The string is not well-formed UTF-16.</exception>
        /// <exception cref="VeltCryptException">A wrong length, a character outside the alphabet, or the library's failure.</exception>
        public static byte[] Base64Decode(string b64)
        {
            byte[] t = CText(Utf8(b64, nameof(b64)), "Base64Decode", nameof(b64));
            long n = t.Length - 1;
            bool ok = n >= 4 && n % 4 == 0;
            long length = ok ? n / 4 * 3 - (t[n - 1] == '=' ? 1 : 0) - (t[n - 2] == '=' ? 1 : 0) : 0;
            return Run("Base64Decode", ok ? n / 4 * 3 + 1 : 0, StatusBadLength, length, o => Native.Base64Decode(t, o));
        }

        // ---- Digests ----

        /// <summary>The MD5 digest as 32 uppercase hexadecimal digits.</summary>
        /// <param name="text">The bytes to digest (possibly none).</param>
        /// <exception cref="ArgumentNullException">The argument is null.</exception>
        /// <exception cref="VeltCryptException">A zero byte, or the library's failure.</exception>
        public static string MD5Encrypt(byte[] text) => Digest("MD5Encrypt", 32, text, nameof(text), (t, o) => Native.MD5Encrypt(t, o));
        /// <summary>The MD5 digest of a string's UTF-8 bytes.</summary>
        /// <param name="text">The string to digest.</param>
        /// <exception cref="ArgumentNullException">The argument is null.</exception>
        /// <exception cref="ArgumentException">The string is not well-formed UTF-16.</exception>
        /// <exception cref="VeltCryptException">A zero byte, or the library's failure.</exception>
        public static string MD5Encrypt(string text) => MD5Encrypt(Utf8(text, nameof(text)));
        /// <summary>The SHA-512 digest as 128 uppercase hexadecimal digits.</summary>
        /// <param name="text">The bytes to digest (possibly none).</param>
        /// <exception cref="ArgumentNullException">The argument is null.</exception>
        /// <exception cref="VeltCryptException">A zero byte, or the library's failure.</exception>
        public static string SHAEncrypt(byte[] text) => Digest("SHAEncrypt", 128, text, nameof(text), (t, o) => Native.SHAEncrypt(t, o));
        /// <summary>The SHA-512 digest of a string's UTF-8 bytes.</summary>
        /// <param name="text">The string to digest.</param>
        /// <exception cref="ArgumentNullException">The argument is null.</exception>
        /// <exception cref="ArgumentException">The string is not well-formed UTF-16.</exception>
        /// <exception cref="VeltCryptException">A zero byte, or the library's failure.</exception>
        public static string SHAEncrypt(string text) => SHAEncrypt(Utf8(text, nameof(text)));

        // ---- RSA ----

        /// <summary>A new key pair of size index 0 to 5: a modulus of 128 &lt;&lt; index bits.</summary>
        /// <param name="sizeIndex">0 to 5.</param>
        /// <exception cref="VeltCryptException">An index out of range (<see cref="CryptStatus.BadSize"/>), or the library's failure.</exception>
        public static RSAKeyPair RSAMakeKey(int sizeIndex)
        {
            if (sizeIndex < 0 || sizeIndex > 5) throw new VeltCryptException(StatusBadSize, "RSAMakeKey", null, nameof(sizeIndex));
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

        /// <summary>The text (possibly empty) encrypted under the public key given by its modulus.
        /// The empty text gives the empty ciphertext.</summary>
        /// <param name="text">The plaintext.</param>
        /// <param name="modulus">32 to 1024 hexadecimal digits, a multiple of 32.</param>
        /// <exception cref="ArgumentNullException">An argument is null.</exception>
        /// <exception cref="ArgumentException">The modulus is not well-formed UTF-16.</exception>
        /// <exception cref="VeltCryptException">A modulus of a refused length, a zero byte, or the library's failure.</exception>
        public static string RSAEncrypt(byte[] text, string modulus)
        {
            byte[] t = CText(text, "RSAEncrypt", nameof(text)), m = CText(Utf8(modulus, nameof(modulus)), "RSAEncrypt", nameof(modulus));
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
        /// <summary>A string (as UTF-8) encrypted under the public key given by its modulus.</summary>
        /// <param name="text">The plaintext.</param>
        /// <param name="modulus">32 to 1024 hexadecimal digits, a multiple of 32.</param>
        /// <exception cref="ArgumentNullException">An argument is null.</exception>
        /// <exception cref="ArgumentException">A string is not well-formed UTF-16.</exception>
        /// <exception cref="VeltCryptException">A modulus of a refused length, a zero byte, or the library's failure.</exception>
        public static string RSAEncrypt(string text, string modulus) => RSAEncrypt(Utf8(text, nameof(text)), modulus);

        /// <summary>The text back from RSAEncrypt's digits (the empty ciphertext gives no bytes);
        /// a wrong key gives <see cref="CryptStatus.InvalidValue"/>.</summary>
        /// <param name="ciphertext">Whole blocks of as many digits as the modulus has, or none.</param>
        /// <param name="modulus">The key's modulus.</param>
        /// <param name="privateExponent">The key's private exponent.</param>
        /// <exception cref="ArgumentNullException">An argument is null.</exception>
        /// <exception cref="ArgumentException">A string is not well-formed UTF-16.</exception>
        /// <exception cref="VeltCryptException">A refused length, a zero byte, a wrong key, or the library's failure.</exception>
        public static byte[] RSADecrypt(string ciphertext, string modulus, string privateExponent)
        {
            byte[] c = CText(Utf8(ciphertext, nameof(ciphertext)), "RSADecrypt", nameof(ciphertext));
            byte[] m = CText(Utf8(modulus, nameof(modulus)), "RSADecrypt", nameof(modulus));
            byte[] d = CText(Utf8(privateExponent, nameof(privateExponent)), "RSADecrypt", nameof(privateExponent));
            try
            {
                long t = c.Length - 1, digits = m.Length - 1, e = d.Length - 1;
                bool ok = ModulusOk(digits) && t % digits == 0 && e >= 2 && e % 2 == 0;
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

        static string Encrypt(string function, Call3 call, int block, byte[] text, byte[] key, string textName, string keyName)
        {
            byte[] t = CText(text, function, textName), k = CText(key, function, keyName);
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

        static byte[] Decrypt(string function, Call3 call, int digits, string ciphertext, byte[] key, string keyName)
        {
            byte[] c = CText(Utf8(ciphertext, nameof(ciphertext)), function, nameof(ciphertext)), k = CText(key, function, keyName);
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

        static string Digest(string function, int digits, byte[] text, string textName, Func<byte[], byte[], int> call)
        {
            byte[] t = CText(text, function, textName);
            return Ascii(Run(function, digits + 1, StatusNoMemory, digits, o => call(t, o)));
        }

        // Calls into a buffer of `size` bytes and returns its first `length`
        // bytes, or (length -1) those before the first zero byte. A size of 0
        // means the function refuses these lengths: `refused` is thrown
        // without a call. The buffer is wiped: it may hold a plaintext.
        static byte[] Run(string function, long size, CryptStatus refused, long length, Func<byte[], int> call)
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
            if (status != 0) throw new VeltCryptException((CryptStatus)status, function);
        }

        // A NUL-terminated copy of a text; a zero byte inside would cut it short.
        static byte[] CText(byte[] text, string function, string parameter)
        {
            if (text == null) throw new ArgumentNullException(parameter);
            if (Array.IndexOf(text, (byte)0) >= 0) throw new VeltCryptException(StatusBadCharacter, function, "the text holds a zero byte", parameter);
            byte[] c = new byte[text.Length + 1];
            Buffer.BlockCopy(text, 0, c, 0, text.Length);
            return c;
        }

        // Strict UTF-8: a lone surrogate throws instead of becoming U+FFFD.
        static readonly UTF8Encoding StrictUtf8 = new UTF8Encoding(false, true);

        static byte[] Utf8(string s, string parameter)
        {
            if (s == null) throw new ArgumentNullException(parameter);
            try
            {
                return StrictUtf8.GetBytes(s);
            }
            catch (EncoderFallbackException e)
            {
                throw new ArgumentException("the string is not well-formed UTF-16 (a lone surrogate has no UTF-8 form)", parameter, e);
            }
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
