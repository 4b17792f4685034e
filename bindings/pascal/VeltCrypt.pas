{ Velt_Crypt for Delphi and Free Pascal: the thirteen functions of
  Velt_Crypt.dll / libVelt_Crypt.so.1 as they are exported, and safe
  wrappers that size every buffer themselves.

    Cipher := VeltAESEncrypt('Attack at dawn', 'my key');
    Plain := VeltAESDecrypt(Cipher, 'my key');

  The safe wrappers take every text as a TVeltText, which any string type
  converts to on its own: a RawByteString, AnsiString or UTF8String gives its
  bytes as they are; a UnicodeString or WideString (string itself in Unicode
  Delphi) gives its UTF-8 form. So VeltMD5(U) = VeltMD5(UTF8Encode(U)) for a
  UnicodeString U, and no call hashes or encrypts UTF-16 or a lossy
  conversion to the system code page. Results are RawByteString.

  The library reads single-byte NUL-terminated texts: declare them PAnsiChar.
  PChar and string are UTF-16 in Unicode Delphi (2009 and later): the library
  would stop at the zero high byte of the first character and return status 0
  for the wrong text. The calling convention is cdecl. A failure raises
  EVeltCrypt with the library's status; a text holding a zero byte is refused
  ('the text holds a zero byte') rather than cut short. Texts are bytes: pass
  UTF8Encode(S) for a Unicode string. }
unit VeltCrypt;

{$IFDEF FPC}
  {$MODE DELPHI}{$H+}
{$ENDIF}

interface

uses
  SysUtils;

const
{$IFDEF MSWINDOWS}
  VeltCryptLibrary = 'Velt_Crypt.dll';
{$ELSE}
  {$IFDEF FPC}
  VeltCryptLibrary = 'Velt_Crypt';  { linked as -lVelt_Crypt; runs with libVelt_Crypt.so.1 }
  {$ELSE}
  VeltCryptLibrary = 'libVelt_Crypt.so.1';
  {$ENDIF}
{$ENDIF}

  STATUS_OK = 0;
  STATUS_BAD_LENGTH = -2;
  STATUS_BAD_CHARACTER = -3;
  STATUS_BAD_SIZE = -4;
  STATUS_NO_MEMORY = -5;
  STATUS_INVALID_VALUE = -6;
  STATUS_OUT_OF_RANGE = -7;

type
  CryptStatus = Int32;

  EVeltCrypt = class(Exception)
  private
    FStatus: CryptStatus;
    FFunctionName: string;
    FArgumentName: string;
  public
    constructor Create(AStatus: CryptStatus; const AFunctionName: string; const AMessage: string = '';
      const AArgumentName: string = '');
    property Status: CryptStatus read FStatus;
    property FunctionName: string read FFunctionName;
    { The argument refused before the call (a zero byte in it); '' when the library answered. }
    property ArgumentName: string read FArgumentName;
  end;

  { A text argument of the safe wrappers: the bytes the library reads. }
  TVeltText = record
    Bytes: RawByteString;
    { Byte strings as they are. }
    class operator Implicit(const S: RawByteString): TVeltText;
    { Unicode strings as UTF-8. }
    class operator Implicit(const S: UnicodeString): TVeltText;
  end;

  TVeltKeyPair = record
    Modulus: RawByteString;
    PrivateExponent: RawByteString;  { keep it secret }
  end;

{ The exports. Output buffers are sized by the caller (see the README). }
function AESEncrypt(Plaintext, Key, Output: PAnsiChar): CryptStatus; cdecl; external VeltCryptLibrary;
function AESDecrypt(Ciphertext, Key, Output: PAnsiChar): CryptStatus; cdecl; external VeltCryptLibrary;
function DESEncrypt(Plaintext, Key, Output: PAnsiChar): CryptStatus; cdecl; external VeltCryptLibrary;
function DESDecrypt(Ciphertext, Key, Output: PAnsiChar): CryptStatus; cdecl; external VeltCryptLibrary;
function BlowFishEncrypt(Plaintext, Key, Output: PAnsiChar): CryptStatus; cdecl; external VeltCryptLibrary;
function BlowFishDecrypt(Ciphertext, Key, Output: PAnsiChar): CryptStatus; cdecl; external VeltCryptLibrary;
function Base64Encode(Text, Output: PAnsiChar): CryptStatus; cdecl; external VeltCryptLibrary;
function Base64Decode(Text, Output: PAnsiChar): CryptStatus; cdecl; external VeltCryptLibrary;
function MD5Encrypt(Text, Output: PAnsiChar): CryptStatus; cdecl; external VeltCryptLibrary;
function SHAEncrypt(Text, Output: PAnsiChar): CryptStatus; cdecl; external VeltCryptLibrary;
function RSAMakeKey(SizeIndex: Int32; Modulus, PrivateExponent: PAnsiChar): CryptStatus; cdecl; external VeltCryptLibrary;
function RSAEncrypt(Plaintext, Modulus, Output: PAnsiChar): CryptStatus; cdecl; external VeltCryptLibrary;
function RSADecrypt(Ciphertext, Modulus, PrivateExponent, Output: PAnsiChar): CryptStatus; cdecl; external VeltCryptLibrary;

function VeltStatusName(Status: CryptStatus): string;
function VeltStatusMessage(Status: CryptStatus): string;

{ The safe forms: texts in, the result out, sizes computed, EVeltCrypt on failure.
  Encrypting gives uppercase hexadecimal; decrypting gives the text without padding. }
function VeltAESEncrypt(const Text, Key: TVeltText): RawByteString;
function VeltAESDecrypt(const Ciphertext, Key: TVeltText): RawByteString;
function VeltDESEncrypt(const Text, Key: TVeltText): RawByteString;
function VeltDESDecrypt(const Ciphertext, Key: TVeltText): RawByteString;
function VeltBlowFishEncrypt(const Text, Key: TVeltText): RawByteString;
function VeltBlowFishDecrypt(const Ciphertext, Key: TVeltText): RawByteString;
function VeltBase64Encode(const Text: TVeltText): RawByteString;
{ Every decoded byte, zero bytes included. }
function VeltBase64Decode(const B64: TVeltText): RawByteString;
function VeltMD5(const Text: TVeltText): RawByteString;
function VeltSHA512(const Text: TVeltText): RawByteString;
function VeltRSAMakeKey(SizeIndex: Int32): TVeltKeyPair;
{ The empty text gives the empty ciphertext, which VeltRSADecrypt turns back into ''. }
function VeltRSAEncrypt(const Text, Modulus: TVeltText): RawByteString;
function VeltRSADecrypt(const Ciphertext, Modulus, PrivateExponent: TVeltText): RawByteString;

implementation

type
  TCall2 = function(A, Output: PAnsiChar): CryptStatus; cdecl;
  TCall3 = function(A, B, Output: PAnsiChar): CryptStatus; cdecl;

constructor EVeltCrypt.Create(AStatus: CryptStatus; const AFunctionName: string; const AMessage: string;
  const AArgumentName: string);
var
  Text: string;
begin
  Text := AMessage;
  if Text = '' then Text := VeltStatusMessage(AStatus);
  if AArgumentName <> '' then Text := Text + ' (argument ' + AArgumentName + ')';
  inherited Create(Format('%s: %s (%d): %s', [AFunctionName, VeltStatusName(AStatus), AStatus, Text]));
  FStatus := AStatus;
  FFunctionName := AFunctionName;
  FArgumentName := AArgumentName;
end;

class operator TVeltText.Implicit(const S: RawByteString): TVeltText;
begin
  Result.Bytes := S;
end;

class operator TVeltText.Implicit(const S: UnicodeString): TVeltText;
begin
  Result.Bytes := UTF8Encode(S);
end;

function VeltStatusName(Status: CryptStatus): string;
begin
  case Status of
    STATUS_OK: Result := 'STATUS_OK';
    STATUS_BAD_LENGTH: Result := 'STATUS_BAD_LENGTH';
    STATUS_BAD_CHARACTER: Result := 'STATUS_BAD_CHARACTER';
    STATUS_BAD_SIZE: Result := 'STATUS_BAD_SIZE';
    STATUS_NO_MEMORY: Result := 'STATUS_NO_MEMORY';
    STATUS_INVALID_VALUE: Result := 'STATUS_INVALID_VALUE';
    STATUS_OUT_OF_RANGE: Result := 'STATUS_OUT_OF_RANGE';
  else
    Result := 'STATUS_UNKNOWN';
  end;
end;

function VeltStatusMessage(Status: CryptStatus): string;
begin
  case Status of
    STATUS_OK: Result := 'success';
    STATUS_BAD_LENGTH: Result := 'an input text is empty, or its length is not one the operation accepts';
    STATUS_BAD_CHARACTER: Result := 'an input text holds a character outside the accepted alphabet, or a misplaced ''=''';
    STATUS_BAD_SIZE: Result := 'a size parameter is out of range';
    STATUS_NO_MEMORY: Result := 'working memory could not be obtained';
    STATUS_INVALID_VALUE: Result := 'a value fails a consistency check (wrong key, damaged ciphertext, or a block that does not fit)';
    STATUS_OUT_OF_RANGE: Result := 'an RSA block, read as a number, is greater than the modulus';
  else
    Result := 'unknown status';
  end;
end;

{ A text as the library reads it: refused when a zero byte would cut it short. }
function CText(const S: RawByteString; const FunctionName: string; const ArgumentName: string): PAnsiChar;
begin
  if Pos(#0, S) > 0 then
    raise EVeltCrypt.Create(STATUS_BAD_CHARACTER, FunctionName, 'the text holds a zero byte', ArgumentName);
  if S = '' then Result := PAnsiChar(#0#0) else Result := PAnsiChar(S);
end;

procedure Wipe(var S: RawByteString);
begin
  if S <> '' then FillChar(Pointer(S)^, Length(S), 0);
end;

function ToNul(const S: RawByteString): Integer;
begin
  Result := 0;
  while (Result < Length(S)) and (S[Result + 1] <> #0) do Inc(Result);
end;

{ A buffer of Size bytes for the output; 0 means the lengths are refused. }
function NewBuffer(Size: Int64; Refused: CryptStatus; const FunctionName: string): RawByteString;
begin
  if Size <= 0 then raise EVeltCrypt.Create(Refused, FunctionName);
  if Size > High(Integer) - 64 then
    raise EVeltCrypt.Create(STATUS_NO_MEMORY, FunctionName, 'the output would not fit in a string');
  Result := '';
  SetLength(Result, Size);
end;

{ Keeps the first Length bytes of Output, or those before its first zero byte
  when Length < 0; the rest of the buffer is wiped. }
function Finish(Status: CryptStatus; var Output: RawByteString; Len: Int64; const FunctionName: string): RawByteString;
var
  N: Integer;
begin
  if Status <> STATUS_OK then
  begin
    Wipe(Output);
    raise EVeltCrypt.Create(Status, FunctionName);
  end;
  if Len < 0 then N := ToNul(Output) else N := Integer(Len);
  Result := Copy(Output, 1, N);
  Wipe(Output);
end;

function Padded(Len, Block: Int64): Int64;
begin
  if Len < Block then Result := Block
  else if Len mod Block = 0 then Result := Len
  else Result := Len - Len mod Block + Block;
end;

function Encrypt(Call: TCall3; Block: Integer; const Text, Key: RawByteString; const FunctionName: string): RawByteString;
var
  Output: RawByteString;
  Size: Int64;
begin
  Size := 2 * Padded(Length(Text), Block) + 1;
  Output := NewBuffer(Size, STATUS_NO_MEMORY, FunctionName);
  Result := Finish(Call(CText(Text, FunctionName, 'Text'), CText(Key, FunctionName, 'Key'), PAnsiChar(Output)),
    Output, Size - 1, FunctionName);
end;

function Decrypt(Call: TCall3; Digits: Integer; const Ciphertext, Key: RawByteString; const FunctionName: string): RawByteString;
var
  Output: RawByteString;
  N: Int64;
begin
  N := Length(Ciphertext);
  if (N = 0) or (N mod Digits <> 0) then N := 0 else N := N div 2 + 1;
  Output := NewBuffer(N, STATUS_BAD_LENGTH, FunctionName);
  Result := Finish(Call(CText(Ciphertext, FunctionName, 'Ciphertext'), CText(Key, FunctionName, 'Key'),
    PAnsiChar(Output)), Output, -1, FunctionName);
end;

function Digest(Call: TCall2; Digits: Integer; const Text: RawByteString; const FunctionName: string): RawByteString;
var
  Output: RawByteString;
begin
  Output := NewBuffer(Digits + 1, STATUS_NO_MEMORY, FunctionName);
  Result := Finish(Call(CText(Text, FunctionName, 'Text'), PAnsiChar(Output)), Output, Digits, FunctionName);
end;

function VeltAESEncrypt(const Text, Key: TVeltText): RawByteString;
begin
  Result := Encrypt(AESEncrypt, 16, Text.Bytes, Key.Bytes, 'AESEncrypt');
end;

function VeltAESDecrypt(const Ciphertext, Key: TVeltText): RawByteString;
begin
  Result := Decrypt(AESDecrypt, 32, Ciphertext.Bytes, Key.Bytes, 'AESDecrypt');
end;

function VeltDESEncrypt(const Text, Key: TVeltText): RawByteString;
begin
  Result := Encrypt(DESEncrypt, 8, Text.Bytes, Key.Bytes, 'DESEncrypt');
end;

function VeltDESDecrypt(const Ciphertext, Key: TVeltText): RawByteString;
begin
  Result := Decrypt(DESDecrypt, 16, Ciphertext.Bytes, Key.Bytes, 'DESDecrypt');
end;

function VeltBlowFishEncrypt(const Text, Key: TVeltText): RawByteString;
begin
  Result := Encrypt(BlowFishEncrypt, 8, Text.Bytes, Key.Bytes, 'BlowFishEncrypt');
end;

{ BlowFishDecrypt writes the padding bytes 0, 1, 2, ... too: the text is what
  comes before the first zero byte. }
function VeltBlowFishDecrypt(const Ciphertext, Key: TVeltText): RawByteString;
begin
  Result := Decrypt(BlowFishDecrypt, 16, Ciphertext.Bytes, Key.Bytes, 'BlowFishDecrypt');
end;

function VeltBase64Encode(const Text: TVeltText): RawByteString;
var
  Output: RawByteString;
  Size: Int64;
begin
  Size := 0;
  if Text.Bytes <> '' then Size := 4 * ((Int64(Length(Text.Bytes)) + 2) div 3) + 1;
  Output := NewBuffer(Size, STATUS_BAD_LENGTH, 'Base64Encode');
  Result := Finish(Base64Encode(CText(Text.Bytes, 'Base64Encode', 'Text'), PAnsiChar(Output)), Output, Size - 1,
    'Base64Encode');
end;

function VeltBase64Decode(const B64: TVeltText): RawByteString;
var
  Output, T: RawByteString;
  N, Len: Int64;
begin
  T := B64.Bytes;
  N := Length(T);
  Len := 0;
  if (N >= 4) and (N mod 4 = 0) then
  begin
    Len := N div 4 * 3;
    if T[N] = '=' then Dec(Len);
    if T[N - 1] = '=' then Dec(Len);
    N := N div 4 * 3 + 1;
  end
  else
    N := 0;
  Output := NewBuffer(N, STATUS_BAD_LENGTH, 'Base64Decode');
  Result := Finish(Base64Decode(CText(T, 'Base64Decode', 'B64'), PAnsiChar(Output)), Output, Len, 'Base64Decode');
end;

function VeltMD5(const Text: TVeltText): RawByteString;
begin
  Result := Digest(MD5Encrypt, 32, Text.Bytes, 'MD5Encrypt');
end;

function VeltSHA512(const Text: TVeltText): RawByteString;
begin
  Result := Digest(SHAEncrypt, 128, Text.Bytes, 'SHAEncrypt');
end;

function ModulusOk(Digits: Int64): Boolean;
begin
  Result := (Digits >= 32) and (Digits <= 1024) and (Digits mod 32 = 0);
end;

function VeltRSAMakeKey(SizeIndex: Int32): TVeltKeyPair;
var
  Modulus, Exponent: RawByteString;
  Size: Int64;
  Status: CryptStatus;
begin
  Size := 0;
  if (SizeIndex >= 0) and (SizeIndex <= 5) then Size := (Int64(32) shl SizeIndex) + 1;
  Modulus := NewBuffer(Size, STATUS_BAD_SIZE, 'RSAMakeKey');
  Exponent := NewBuffer(Size, STATUS_BAD_SIZE, 'RSAMakeKey');
  Status := RSAMakeKey(SizeIndex, PAnsiChar(Modulus), PAnsiChar(Exponent));
  if Status <> STATUS_OK then Wipe(Modulus);
  Result.PrivateExponent := Finish(Status, Exponent, -1, 'RSAMakeKey');
  Result.Modulus := Finish(STATUS_OK, Modulus, Size - 1, 'RSAMakeKey');
end;

function VeltRSAEncrypt(const Text, Modulus: TVeltText): RawByteString;
var
  Output: RawByteString;
  M, Block, Blocks, Size: Int64;
begin
  M := Length(Modulus.Bytes);
  Size := 0;
  Blocks := 0;
  if ModulusOk(M) then
  begin
    Block := M div 4 - 2;
    Blocks := (Int64(Length(Text.Bytes)) + Block - 1) div Block;
    Size := Blocks * M + 1;
  end;
  Output := NewBuffer(Size, STATUS_BAD_LENGTH, 'RSAEncrypt');
  Result := Finish(RSAEncrypt(CText(Text.Bytes, 'RSAEncrypt', 'Text'), CText(Modulus.Bytes, 'RSAEncrypt', 'Modulus'),
    PAnsiChar(Output)), Output, Size - 1, 'RSAEncrypt');
end;

function VeltRSADecrypt(const Ciphertext, Modulus, PrivateExponent: TVeltText): RawByteString;
var
  Output: RawByteString;
  T, M, D, Size: Int64;
begin
  T := Length(Ciphertext.Bytes);
  M := Length(Modulus.Bytes);
  D := Length(PrivateExponent.Bytes);
  Size := 0;
  { The empty ciphertext, that of the empty text, is whole blocks too: none. }
  if ModulusOk(M) and (T mod M = 0) and (D >= 2) and (D mod 2 = 0) then Size := T div 4 + 1;
  Output := NewBuffer(Size, STATUS_BAD_LENGTH, 'RSADecrypt');
  Result := Finish(RSADecrypt(CText(Ciphertext.Bytes, 'RSADecrypt', 'Ciphertext'),
    CText(Modulus.Bytes, 'RSADecrypt', 'Modulus'), CText(PrivateExponent.Bytes, 'RSADecrypt', 'PrivateExponent'),
    PAnsiChar(Output)), Output, -1, 'RSADecrypt');
end;

end.
