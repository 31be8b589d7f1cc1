// The TeX of the PBE formulas, shown in the method dialog and beside the explained steps. Written
// here once, never built from data.

export const TEX = {
  eta1: String.raw`\eta_1 = (\mu_T - \mu_R)^2 + \sigma_T^2 - \sigma_R^2 - \theta_p \cdot \sigma_R^2 < 0 \quad (\sigma_R > \sigma_{T0})`,
  eta2: String.raw`\eta_2 = (\mu_T - \mu_R)^2 + \sigma_T^2 - \sigma_R^2 - \theta_p \cdot \sigma_{T0}^2 < 0 \quad (\sigma_R \le \sigma_{T0})`,
  sigmaT0: String.raw`\sigma_{T0} = 0.1`,
  thetaP: String.raw`\theta_p = \frac{[\ln(1.11)]^2 + 0.01}{0.1^2} = 2.0891`,
  lnTransform: String.raw`y_{ijks} = \ln X_{ijks}`,
  msb: String.raw`MSB_k = \frac{m \sum_{j} \sum_{i} (\bar{X}_{ijk\cdot} - \bar{X}_{\cdot\cdot k\cdot})^2}{n_k \times l_k - 1}`,
  msw: String.raw`MSW_k = \frac{\sum_{j} \sum_{i} \sum_{s} (X_{ijks} - \bar{X}_{ijk\cdot})^2}{n_k \times l_k \times (m - 1)}`,
  m: 'm',
  nk: 'n_k',
  lk: 'l_k',
  sigma: String.raw`\sigma_k = \sqrt{\frac{MSB_k}{m} + \frac{(m - 1) \times MSW_k}{m}}`,
  sigmaAbove: String.raw`\sigma_R > 0.1`,
  sigmaAtMost: String.raw`\sigma_R \le 0.1`,
  eq: String.raw`E_q = E_D + E_1 + E_2 + E_3 + E_4`,
  heta: String.raw`H_\eta = E_q + \sqrt{U_D + U_1 + U_2 + U_3 + U_4}`,
  uq: String.raw`U_q = (H_q - E_q)^2`,
  verdict: String.raw`H_\eta \le 0`,
} as const

/** The formulas beside each explained step of a result, by step number. */
export const STEP_FORMULAS: Record<number, readonly string[]> = {
  1: [TEX.lnTransform],
  2: [TEX.msb, TEX.msw],
  3: [TEX.sigma],
  4: [TEX.eq, TEX.heta],
  5: [TEX.verdict],
}

/** The result labels of each step in the order the views list them (the command sends no order). */
export const STEP_RESULT_ORDER: Record<number, readonly string[]> = {
  1: ['参比制剂原始均值', '参比制剂ln均值', '受试制剂原始均值', '受试制剂ln均值'],
  2: ['MSBR', 'MSWR', 'MSBT', 'MSWT'],
  3: ['sigmaR', 'sigmaT', '标度类型'],
  4: ['Delta', 'EqR (Reference-scaled)', 'UqR', 'HetaR', 'EqT (Constant-scaled)', 'UqT', 'HetaT', 'θP×σT0²'],
  5: ['判定结果'],
}

/** A step's results in the listing order: the known labels first, then any others as they came. */
export function orderedStepResults(stepNumber: number, results: Record<string, unknown>): Array<[string, unknown]> {
  const order = STEP_RESULT_ORDER[stepNumber] ?? []
  const known = order.filter((label) => Object.hasOwn(results, label)).map((label): [string, unknown] => [label, results[label]])
  const others = Object.entries(results).filter(([label]) => !order.includes(label))
  return [...known, ...others]
}
