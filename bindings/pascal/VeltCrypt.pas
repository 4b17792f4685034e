{ Velt_Crypt for Delphi and Free Pascal: the thirteen functions of
  Velt_Crypt.dll / libVelt_Crypt.so.1 as they are exported, and safe
  wrappers over RawByteString that size every buffer themselves.

    Cipher := VeltAESEncrypt('Attack at dawn', 'my key');
    Plain := VeltAESDecrypt(Cipher, 'my key');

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
  public
    constructor Create(AStatus: CryptStatus; const AFunctionName: string; const AMessage: string = '');
    property Status: CryptStatus read FStatus;
    property FunctionName: string read FFunctionName;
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
function VeltAESEncrypt(const Text, Key: RawByteString): RawByteString;
function VeltAESDecrypt(const Ciphertext, Key: RawByteString): RawByteString;
function VeltDESEncrypt(const Text, Key: RawByteString): RawByteString;
function VeltDESDecrypt(const Ciphertext, Key: RawByteString): RawByteString;
function VeltBlowFishEncrypt(const Text, Key: RawByteString): RawByteString;
function VeltBlowFishDecrypt(const Ciphertext, Key: RawByteString): RawByteString;
function VeltBase64Encode(const Text: RawByteString): RawByteString;
{ Every decoded byte, zero bytes included. }
function VeltBase64Decode(const B64: RawByteString): RawByteString;
function VeltMD5(const Text: RawByteString): RawByteString;
function VeltSHA512(const Text: RawByteString): RawByteString;
function VeltRSAMakeKey(SizeIndex: Int32): TVeltKeyPair;
function VeltRSAEncrypt(const Text, Modulus: RawByteString): RawByteString;
function VeltRSADecrypt(const Ciphertext, Modulus, PrivateExponent: RawByteString): RawByteString;

implementation

type
  TCall2 = function(A, Output: PAnsiChar): CryptStatus; cdecl;
  TCall3 = function(A, B, Output: PAnsiChar): CryptStatus; cdecl;

constructor EVeltCrypt.Create(AStatus: CryptStatus; const AFunctionName: string; const AMessage: string);
var
  Text: string;
begin
  Text := AMessage;
  if Text = '' then Text := VeltStatusMessage(AStatus);
  inherited Create(Format('%s: %s (%d): %s', [AFunctionName, VeltStatusName(AStatus), AStatus, Text]));
  FStatus := AStatus;
  FFunctionName := AFunctionName;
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
function CText(const S: RawByteString; const FunctionName: string): PAnsiChar;
begin
  if Pos(#0, S) > 0 then
    raise EVeltCrypt.Create(STATUS_BAD_CHARACTER, FunctionName, 'the text holds a zero byte');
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
  Result := Finish(Call(CText(Text, FunctionName), CText(Key, FunctionName), PAnsiChar(Output)), Output,
    Size - 1, FunctionName);
end;

function Decrypt(Call: TCall3; Digits: Integer; const Ciphertext, Key: RawByteString; const FunctionName: string): RawByteString;
var
  Output: RawByteString;
  N: Int64;
begin
  N := Length(Ciphertext);
  if (N = 0) or (N mod Digits <> 0) then N := 0 else N := N div 2 + 1;
  Output := NewBuffer(N, STATUS_BAD_LENGTH, FunctionName);
  Result := Finish(Call(CText(Ciphertext, FunctionName), CText(Key, FunctionName), PAnsiChar(Output)), Output,
    -1, FunctionName);
end;

function Digest(Call: TCall2; Digits: Integer; const Text: RawByteString; const FunctionName: string): RawByteString;
var
  Output: RawByteString;
begin
  Output := NewBuffer(Digits + 1, STATUS_NO_MEMORY, FunctionName);
  Result := Finish(Call(CText(Text, FunctionName), PAnsiChar(Output)), Output, Digits, FunctionName);
end;

function VeltAESEncrypt(const Text, Key: RawByteString): RawByteString;
begin
  Result := Encrypt(AESEncrypt, 16, Text, Key, 'AESEncrypt');
end;

function VeltAESDecrypt(const Ciphertext, Key: RawByteString): RawByteString;
begin
  Result := Decrypt(AESDecrypt, 32, Ciphertext, Key, 'AESDecrypt');
end;

function VeltDESEncrypt(const Text, Key: RawByteString): RawByteString;
begin
  Result := Encrypt(DESEncrypt, 8, Text, Key, 'DESEncrypt');
end;

function VeltDESDecrypt(const Ciphertext, Key: RawByteString): RawByteString;
begin
  Result := Decrypt(DESDecrypt, 16, Ciphertext, Key, 'DESDecrypt');
end;

function VeltBlowFishEncrypt(const Text, Key: RawByteString): RawByteString;
begin
  Result := Encrypt(BlowFishEncrypt, 8, Text, Key, 'BlowFishEncrypt');
end;

{ BlowFishDecrypt writes the padding bytes 0, 1, 2, ... too: the text is what
  comes before the first zero byte. }
function VeltBlowFishDecrypt(const Ciphertext, Key: RawByteString): RawByteString;
begin
  Result := Decrypt(BlowFishDecrypt, 16, Ciphertext, Key, 'BlowFishDecrypt');
end;

function VeltBase64Encode(const Text: RawByteString): RawByteString;
var
  Output: RawByteString;
  Size: Int64;
begin
  Size := 0;
  if Text <> '' then Size := 4 * ((Int64(Length(Text)) + 2) div 3) + 1;
  Output := NewBuffer(Size, STATUS_BAD_LENGTH, 'Base64Encode');
  Result := Finish(Base64Encode(CText(Text, 'Base64Encode'), PAnsiChar(Output)), Output, Size - 1, 'Base64Encode');
end;

function VeltBase64Decode(const B64: RawByteString): RawByteString;
var
  Output: RawByteString;
  N, Len: Int64;
begin
  N := Length(B64);
  Len := 0;
  if (N >= 4) and (N mod 4 = 0) then
  begin
    Len := N div 4 * 3;
    if B64[N] = '=' then Dec(Len);
    if B64[N - 1] = '=' then Dec(Len);
    N := N div 4 * 3 + 1;
  end
  else
    N := 0;
  Output := NewBuffer(N, STATUS_BAD_LENGTH, 'Base64Decode');
  Result := Finish(Base64Decode(CText(B64, 'Base64Decode'), PAnsiChar(Output)), Output, Len, 'Base64Decode');
end;

function VeltMD5(const Text: RawByteString): RawByteString;
begin
  Result := Digest(MD5Encrypt, 32, Text, 'MD5Encrypt');
end;

function VeltSHA512(const Text: RawByteString): RawByteString;
begin
  Result := Digest(SHAEncrypt, 128, Text, 'SHAEncrypt');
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

function VeltRSAEncrypt(const Text, Modulus: RawByteString): RawByteString;
var
  Output: RawByteString;
  M, Block, Blocks, Size: Int64;
begin
  M := Length(Modulus);
  Size := 0;
  Blocks := 0;
  if ModulusOk(M) then
  begin
    Block := M div 4 - 2;
    Blocks := (Int64(Length(Text)) + Block - 1) div Block;
    Size := Blocks * M + 1;
  end;
  Output := NewBuffer(Size, STATUS_BAD_LENGTH, 'RSAEncrypt');
  Result := Finish(RSAEncrypt(CText(Text, 'RSAEncrypt'), CText(Modulus, 'RSAEncrypt'), PAnsiChar(Output)),
    Output, Size - 1, 'RSAEncrypt');
end;

function VeltRSADecrypt(const Ciphertext, Modulus, PrivateExponent: RawByteString): RawByteString;
var
  Output: RawByteString;
  T, M, D, Size: Int64;
begin
  T := Length(Ciphertext);
  M := Length(Modulus);
  D := Length(PrivateExponent);
  Size := 0;
  if ModulusOk(M) and (T >= 32) and (T mod M = 0) and (D >= 2) and (D mod 2 = 0) then Size := T div 4 + 1;
  Output := NewBuffer(Size, STATUS_BAD_LENGTH, 'RSADecrypt');
  Result := Finish(RSADecrypt(CText(Ciphertext, 'RSADecrypt'), CText(Modulus, 'RSADecrypt'),
    CText(PrivateExponent, 'RSADecrypt'), PAnsiChar(Output)), Output, -1, 'RSADecrypt');
end;

end.
