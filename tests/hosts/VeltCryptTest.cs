// The C# wrapper under mono against the built library: the hosts' known
// answers, round trips of every function at many lengths (a buffer sized
// too small would corrupt the heap), strict UTF-8, and failures surfacing as
// exceptions that name the status, the function and the parameter.
// Usage: mono VeltCryptTest.exe known_answers.tsv
using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Text;
using Velt;

static class VeltCryptTest
{
    static int passed, failed;

    static void Expect(bool ok, string what)
    {
        if (ok) passed++;
        else { failed++; Console.WriteLine("FAIL: " + what); }
    }

    static byte[] Unescape(string field)
    {
        var bytes = new List<byte>();
        for (int i = 0; i < field.Length; i++)
        {
            if (field[i] == '\\' && i + 3 < field.Length && field[i + 1] == 'x')
            {
                bytes.Add(Convert.ToByte(field.Substring(i + 2, 2), 16));
                i += 3;
            }
            else bytes.AddRange(Encoding.UTF8.GetBytes(field[i].ToString()));
        }
        return bytes.ToArray();
    }

    static string Ascii(byte[] b) => Encoding.ASCII.GetString(b);

    static byte[] Text(string s) => Encoding.ASCII.GetBytes(s);

    static byte[] CallByName(string name, byte[][] a)
    {
        switch (name)
        {
            case "AESEncrypt": return Text(VeltCrypt.AESEncrypt(a[0], a[1]));
            case "AESDecrypt": return VeltCrypt.AESDecrypt(Ascii(a[0]), a[1]);
            case "DESEncrypt": return Text(VeltCrypt.DESEncrypt(a[0], a[1]));
            case "DESDecrypt": return VeltCrypt.DESDecrypt(Ascii(a[0]), a[1]);
            case "BlowFishEncrypt": return Text(VeltCrypt.BlowFishEncrypt(a[0], a[1]));
            case "BlowFishDecrypt": return VeltCrypt.BlowFishDecrypt(Ascii(a[0]), a[1]);
            case "Base64Encode": return Text(VeltCrypt.Base64Encode(a[0]));
            case "Base64Decode": return VeltCrypt.Base64Decode(Ascii(a[0]));
            case "MD5Encrypt": return Text(VeltCrypt.MD5Encrypt(a[0]));
            case "SHAEncrypt": return Text(VeltCrypt.SHAEncrypt(a[0]));
            case "RSAEncrypt": return Text(VeltCrypt.RSAEncrypt(a[0], Ascii(a[1])));
            case "RSADecrypt": return VeltCrypt.RSADecrypt(Ascii(a[0]), Ascii(a[1]), Ascii(a[2]));
            default: throw new ArgumentException("no function " + name);
        }
    }

    static void KnownAnswers(string path)
    {
        int rows = 0;
        foreach (var line in File.ReadAllLines(path))
        {
            if (line.Length == 0 || line[0] == '#') continue;
            var f = line.Split('\t');
            var args = f.Skip(2).Select(Unescape).ToArray();
            string what = f[0] + "(" + string.Join(", ", f.Skip(2)) + ")";
            rows++;
            try
            {
                byte[] got = CallByName(f[0], args);
                Expect(!f[1].StartsWith("!") && got.SequenceEqual(Unescape(f[1])), what + " gave " + BitConverter.ToString(got));
            }
            catch (VeltCryptException e)
            {
                Expect(f[1] == "!" + e.StatusName, what + " threw " + e.Message);
            }
        }
        Expect(rows > 20, "known answers read: " + rows);
    }

    static void RoundTrips()
    {
        var rng = new Random(7);
        foreach (int n in new[] { 0, 1, 7, 8, 9, 15, 16, 17, 31, 32, 33, 100, 1000 })
        {
            var text = new byte[n];
            for (int i = 0; i < n; i++) text[i] = (byte)rng.Next(1, 256);
            var key = text.Take(n % 11).ToArray();
            string aes = VeltCrypt.AESEncrypt(text, key);
            Expect(aes.Length == 2 * Math.Max(16, (n + 15) / 16 * 16), "AES length " + n);
            Expect(VeltCrypt.AESDecrypt(aes.ToLowerInvariant(), key).SequenceEqual(text), "AES round trip " + n);
            Expect(VeltCrypt.DESDecrypt(VeltCrypt.DESEncrypt(text, key), key).SequenceEqual(text), "DES round trip " + n);
            Expect(VeltCrypt.BlowFishDecrypt(VeltCrypt.BlowFishEncrypt(text, key), key).SequenceEqual(text), "Blowfish round trip " + n);
            if (n > 0)
            {
                string b64 = VeltCrypt.Base64Encode(text);
                Expect(b64 == Convert.ToBase64String(text), "Base64 against .NET " + n);
                Expect(VeltCrypt.Base64Decode(b64).SequenceEqual(text), "Base64 round trip " + n);
            }
            using (var md5 = System.Security.Cryptography.MD5.Create())
                Expect(VeltCrypt.MD5Encrypt(text) == BitConverter.ToString(md5.ComputeHash(text)).Replace("-", ""), "MD5 against .NET " + n);
            using (var sha = System.Security.Cryptography.SHA512.Create())
                Expect(VeltCrypt.SHAEncrypt(text) == BitConverter.ToString(sha.ComputeHash(text)).Replace("-", ""), "SHA-512 against .NET " + n);
        }
        Expect(VeltCrypt.Base64Decode("AEEA").SequenceEqual(new byte[] { 0, 0x41, 0 }), "decoded zero bytes kept");
        Expect(Encoding.UTF8.GetString(VeltCrypt.AESDecrypt(VeltCrypt.AESEncrypt("café ☕", "clé"), "clé")) == "café ☕", "string round trip");

        foreach (int index in new[] { 0, 2 })
        {
            var pair = VeltCrypt.RSAMakeKey(index);
            Expect(pair.Modulus.Length == 32 << index, "RSA modulus digits " + index);
            foreach (string text in new[] { "", "x", "Attack at dawn, and bring the maps: all of them." })
            {
                string c = VeltCrypt.RSAEncrypt(text, pair.Modulus);
                int block = (32 << index) / 4 - 2;
                Expect(c.Length == (text.Length + block - 1) / block * (32 << index), "RSA block count " + text.Length);
                // The empty text too: the empty ciphertext decrypts to no bytes.
                Expect(Encoding.UTF8.GetString(VeltCrypt.RSADecrypt(c, pair.Modulus, pair.PrivateExponent)) == text, "RSA round trip " + text.Length);
            }
        }
    }

    static void Throws(Action call, CryptStatus status, string message, string what)
    {
        try
        {
            call();
            Expect(false, what + ": no exception");
        }
        catch (VeltCryptException e)
        {
            Expect(e.Status == status && e.Message.Contains(message), what + ": " + e.Message);
        }
    }

    // `call` throws exactly a T (not a subclass) naming `param`.
    static void ThrowsFor<T>(string param, Action call) where T : ArgumentException
    {
        try
        {
            call();
            Expect(false, typeof(T).Name + " for " + param + ": no exception");
        }
        catch (ArgumentException e)
        {
            Expect(e.GetType() == typeof(T) && e.ParamName == param, typeof(T).Name + " for " + param + ": " + e.GetType().Name + " naming " + e.ParamName);
        }
    }

    static void Failures()
    {
        Throws(() => VeltCrypt.MD5Encrypt(new byte[] { 0x61, 0, 0x62 }), VeltCrypt.StatusBadCharacter, "the text holds a zero byte", "zero byte in a text");
        Throws(() => VeltCrypt.AESEncrypt("text", "k\0ey"), VeltCrypt.StatusBadCharacter, "the text holds a zero byte", "zero byte in a key");
        Throws(() => VeltCrypt.AESDecrypt("ABC", "k"), VeltCrypt.StatusBadLength, "STATUS_BAD_LENGTH (-2)", "31 digits");
        Throws(() => VeltCrypt.Base64Decode("QU D"), VeltCrypt.StatusBadCharacter, "outside the accepted alphabet", "space in Base64");
        Throws(() => VeltCrypt.Base64Encode(""), VeltCrypt.StatusBadLength, "STATUS_BAD_LENGTH", "empty Base64 text");
        Throws(() => VeltCrypt.RSAMakeKey(6), VeltCrypt.StatusBadSize, "STATUS_BAD_SIZE", "size index 6");
        Throws(() => VeltCrypt.RSAEncrypt("text", "ABC"), VeltCrypt.StatusBadLength, "STATUS_BAD_LENGTH", "3-digit modulus");
        var pair = VeltCrypt.RSAMakeKey(0);
        Throws(() => VeltCrypt.RSADecrypt(VeltCrypt.RSAEncrypt("abc", pair.Modulus), pair.Modulus, "01"),
               VeltCrypt.StatusInvalidValue, "STATUS_INVALID_VALUE", "wrong private exponent");
        Throws(() => VeltCrypt.RSADecrypt("", pair.Modulus, "123"), CryptStatus.BadLength, "STATUS_BAD_LENGTH", "empty ciphertext, odd exponent");
        Throws(() => VeltCrypt.RSADecrypt("00", pair.Modulus, "A\0"), CryptStatus.BadCharacter,
               "RSADecrypt: STATUS_BAD_CHARACTER (-3): the text holds a zero byte (parameter 'privateExponent')", "zero byte named");
        try
        {
            VeltCrypt.AESEncrypt(new byte[] { 0x74 }, new byte[] { 0x6b, 0 });
            Expect(false, "zero byte in a key: no exception");
        }
        catch (VeltCryptException e)
        {
            Expect(e.Status == CryptStatus.BadCharacter && e.StatusCode == -3 && e.Function == "AESEncrypt" &&
                   e.ParameterName == "key" && e.StatusName == "STATUS_BAD_CHARACTER", "zero byte: " + e.Message);
        }
        // The old constants compare with the status as before.
        Expect(VeltCrypt.StatusBadLength == CryptStatus.BadLength && (int)VeltCrypt.StatusOutOfRange == -7, "status constants");

        // A null argument names the method's own parameter.
        ThrowsFor<ArgumentNullException>("text", () => VeltCrypt.MD5Encrypt((byte[])null));
        ThrowsFor<ArgumentNullException>("text", () => VeltCrypt.AESEncrypt(null, "k"));
        ThrowsFor<ArgumentNullException>("key", () => VeltCrypt.BlowFishEncrypt("t", null));
        ThrowsFor<ArgumentNullException>("ciphertext", () => VeltCrypt.AESDecrypt(null, "k"));
        ThrowsFor<ArgumentNullException>("key", () => VeltCrypt.DESDecrypt("00", (byte[])null));
        ThrowsFor<ArgumentNullException>("b64", () => VeltCrypt.Base64Decode(null));
        ThrowsFor<ArgumentNullException>("modulus", () => VeltCrypt.RSAEncrypt("t", null));
        ThrowsFor<ArgumentNullException>("privateExponent", () => VeltCrypt.RSADecrypt("", pair.Modulus, null));

        // Strings are encoded strictly: a lone surrogate has no UTF-8 form, and
        // turning it into U+FFFD would encrypt or hash another text.
        ThrowsFor<ArgumentException>("text", () => VeltCrypt.MD5Encrypt("\ud800"));
        ThrowsFor<ArgumentException>("key", () => VeltCrypt.AESEncrypt("t", "a\udc00"));
        ThrowsFor<ArgumentException>("text", () => VeltCrypt.SHAEncrypt("\udc00\ud800"));
        ThrowsFor<ArgumentException>("modulus", () => VeltCrypt.RSAEncrypt("t", "\ud83d"));
        Expect(VeltCrypt.MD5Encrypt("\ufffd") == VeltCrypt.MD5Encrypt(new byte[] { 0xEF, 0xBF, 0xBD }), "U+FFFD is a character");
        Expect(VeltCrypt.MD5Encrypt("\ud83d\ude00") == VeltCrypt.MD5Encrypt(new byte[] { 0xF0, 0x9F, 0x98, 0x80 }), "a surrogate pair is one character");
    }

    static int Main(string[] args)
    {
        KnownAnswers(args[0]);
        RoundTrips();
        Failures();
        GC.Collect();
        GC.WaitForPendingFinalizers();
        Console.WriteLine(passed + " passed, " + failed + " failed");
        return failed == 0 ? 0 : 1;
    }
}
